// Times a detail outline of 100,000 items offscreen: from handing the list to the data source to
// the first painted frame, then each scrolled page (scroll, the rows that come into sight made
// and filled, the frame painted, what left sight cleared away). Prints the figures tools/bench
// reports.
#include "app/View/DetailCellView.hpp"
#include "app/View/DetailDD.hpp"
#include "platform/appkit/OutlineView.hpp"
#include "platform/foundation/Bundle.hpp"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <vector>

namespace {

// Builds the same list on each call: names cycle through six kinds, paths through 97 app folders,
// and every 50th row is a folder with three children. Row 50, for example, is "item 50 photo.jpg"
// under app50, sized 50 * 1537 = 76850, with children.
FolderInfo::NodeList makeRows(int count) {
    const char* kinds[] = {"cache.db", "log.txt", "photo.jpg", "report.pdf", "archive.zip", "movie.mov"};
    FolderInfo::NodeList rows;
    rows.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const std::string name = "item " + std::to_string(i) + " " + kinds[i % 6];
        const std::string path =
            "/Users/bench/Library/Caches/com.example.app" + std::to_string(i % 97) + "/" + name;
        FolderInfo::NodeList children;
        if (i % 50 == 0) {
            for (int k = 0; k < 3; ++k)
                children.push_back(std::make_shared<FolderInfo>(
                    k, "part " + std::to_string(k), ImageHandle::named("NSFolder"), 1000 + k,
                    ColorState::white(), false, Date(1.6e9), URL::fileURLWithPath(path + "/part", false)));
        }
        ImageHandle icon = children.empty() ? ImageHandle::iconForFile(path) : ImageHandle::named("NSFolder");
        // The size is widened to 64 bits before the multiplication, so a large row count cannot
        // overflow int. Reading children.empty() beside std::move(children) is fine in any
        // argument order, since the move is only a cast until make_shared runs the constructor.
        rows.push_back(std::make_shared<FolderInfo>(i, name, icon, std::int64_t(i) * 1537 % 900000000,
                                                    ColorState::white(), !children.empty(),
                                                    Date(1.5e9 + i * 60.0), URL::fileURLWithPath(path, false),
                                                    false, std::move(children), false, i % 3 == 0 ? 1 : 0));
    }
    return rows;
}

double ms(const QElapsedTimer& t) {
    // Goes through nanoseconds because elapsed() gives whole milliseconds, too coarse for a page's
    // time.
    return double(t.nsecsElapsed()) / 1e6;
}

// Counts the frames the outline's viewport paints.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        // False lets the event go on to the viewport; true would swallow it and nothing would be
        // drawn.
        return false;
    }
};

// Runs the event loop until the viewport has painted a new frame.
bool waitForPaint(PaintCounter& counter) {
    // Only paints after this point count, so a caller starts its change and then waits at once.
    const int before = counter.paints;
    QElapsedTimer limit;
    limit.start();
    // The limit is checked between passes, so one long pass can run over the two seconds.
    while (counter.paints == before && limit.elapsed() < 2000)
        QCoreApplication::processEvents();
    // What the frame left behind (row views that went out of sight) goes too.
    QCoreApplication::processEvents();
    return counter.paints > before;
}

} // namespace

// Exits with 2 for bad usage or a missing bundle and 1 for a failed check; the figures are printed
// only once every page has passed.
int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform plugin when constructed. A value
    // already set by the caller wins.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    // Arguments are read after QApplication is built, because it strips the options it recognises
    // from argc and argv.
    if (argc < 2) {
        std::fprintf(stderr, "usage: OutlineBench <Tidvel.app> [rows] [pages]\n");
        return 2;
    }
    auto bundle = Bundle::atPath(argv[1]);
    if (!bundle) {
        std::fprintf(stderr, "OutlineBench: no bundle at %s\n", argv[1]);
        return 2;
    }
    Bundle::setMain(*bundle);
    const int count = argc > 2 ? std::atoi(argv[2]) : 100000;
    const int pages = argc > 3 ? std::atoi(argv[3]) : 200;
    // Made before the timer starts, so generating the items is not part of the first paint.
    const FolderInfo::NodeList rows = makeRows(count);

    PaintCounter counter;
    QElapsedTimer timer;
    timer.start();
    DetailDD dd(rows);
    dd.reloadData(rows);
    OutlineView outline;
    outline.registerLayout(DetailDD::cellViewName, [] { return DetailCellView::fromLayout(); });
    outline.setOutlineDataSource(&dd);
    outline.setOutlineDelegate(&dd);
    outline.resize(900, 640);
    // A scroll area's content is painted on its viewport, so the filter sits there, installed
    // before show() to catch the first frame.
    outline.viewport()->installEventFilter(&counter);
    outline.reloadData();
    outline.show();
    if (!waitForPaint(counter)) {
        std::fprintf(stderr, "OutlineBench: the outline never painted\n");
        return 1;
    }
    const double firstPaint = ms(timer);

    // Holds only while every folder is collapsed: 100,000 items include 2,000 folders, whose 6,000
    // children must not count as rows.
    if (outline.numberOfRows() != count) {
        std::fprintf(stderr, "OutlineBench: %lld rows shown, %d expected\n",
                     (long long)outline.numberOfRows(), count);
        return 1;
    }
    std::vector<double> perPage;
    const double page = outline.viewport()->height();
    for (int p = 1; p <= pages; ++p) {
        timer.restart();
        // Each step is 2 1/3 viewport heights, so no row stays in sight from the page before. With
        // a height of 600 the first offset is 1400, well past the old bottom edge at 600.
        outline.setScrollOffset(p * page * 7.0 / 3.0);
        if (!waitForPaint(counter)) {
            std::fprintf(stderr, "OutlineBench: page %d never painted\n", p);
            return 1;
        }
        // Taken before the checks below, which therefore stay out of the page's time.
        perPage.push_back(ms(timer));
        // The rows in sight must show the items at their places.
        const auto [first, shown] = outline.rowsInVisibleRect();
        auto* cell = dynamic_cast<DetailCellView*>(outline.view(first));
        // With nothing expanded, a row number is also an index into rows. A missing view or one of
        // another type fails here too.
        if (!cell || cell->path != rows[std::size_t(first)]->url.path()) {
            std::fprintf(stderr, "OutlineBench: row %lld shows the wrong item\n", (long long)first);
            return 1;
        }
        // Rows that left sight must be gone by now, which relies on the extra event pass at the
        // end of waitForPaint.
        if (shown <= 0 || outline.liveRowCount() > std::size_t(shown)) {
            std::fprintf(stderr, "OutlineBench: %zu live rows for %lld in sight\n", outline.liveRowCount(),
                         (long long)shown);
            return 1;
        }
    }
    std::vector<double> sorted = perPage;
    std::sort(sorted.begin(), sorted.end());
    const double mean = std::accumulate(perPage.begin(), perPage.end(), 0.0) / double(perPage.size());
    // The index is cut down to a whole number, without interpolation: 200 pages give 199 * 0.95 =
    // 189.05, so sorted[189].
    const double p95 = sorted[std::size_t(double(sorted.size() - 1) * 0.95)];
    std::printf("rows %d, pages %d, live rows %zu\n", count, pages, outline.liveRowCount());
    std::printf("outline: first paint %.1f ms, per page %.2f ms (p95 %.2f ms, max %.2f ms)\n", firstPaint,
                mean, p95, sorted.back());
    return 0;
}
