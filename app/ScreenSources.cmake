# The files directly in app/ that show something on screen: they build with the widgets, and so
# does app/Controller/. Every other file directly in app/ is the core, which builds without them
# (the include rules test holds it to that). A new screen file of app/ is named here.
set(TIDVEL_SCREEN_SOURCES
    AppDelegate
    BatteryView
    CPUView
    CategoryCellView
    CategoryDD
    CustomHighlineRowView
    DetailCellView
    DetailDD
    DiskView
    DuplicateCellView
    ExtensionCategoryCellView
    ExtensionCategoryDD
    ExtensionDetailCellView
    ExtensionDetailDD
    GraphView
    LanguageController
    LeftTableViewCell
    MemoryView
    PrivacyCellView
    PrivacyDetailDD
    ScanAnimationView
    ShredCellView
    SimilarCategoryDD
    SimilarCellView
    StatusDetailMemoryView
    SystemStatusCategoryDD
    SystemStatusCellView
    SystemStatusLegendCellView
    SystemStatusTableView
    UIUtil)
