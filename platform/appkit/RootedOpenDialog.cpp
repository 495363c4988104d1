/*
 * Shows a file chooser whose lists, path field and buttons work on one path model, and hands the
 * picks back as host paths. Moving about, whether by the Up button, a place, an entry or typed
 * text, ends in showFolder(), which asks the model before it refreshes the widgets. Accepting
 * takes its candidates from the typed text or from the selection, checks them again, drops what
 * the settings do not allow and converts the rest. typed_ decides between those two sources, so
 * code that fills the field has to go through showInField().
 */
#include "platform/appkit/RootedOpenDialog.hpp"

#include "platform/foundation/HostPaths.hpp"

#include <QBoxLayout>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <utility>

namespace {

using Kind = RootedPanelModel::Kind;
using Refusal = RootedPanelModel::Refusal;

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

// Read from the item's data because the visible text is only a name, which for folders also
// carries a "/".
std::string pathOf(const QListWidgetItem* item) {
    return item->data(RootedOpenDialog::pathRole).toString().toStdString();
}

// "/a/b" gives "/a"; "/a", and a text without a slash, give "/".
std::string parentOf(const std::string& macPath) {
    const std::size_t slash = macPath.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : macPath.substr(0, slash);
}

} // namespace

// The widgets are made and connected before the start folder is shown, since showFolder() writes
// to the Up button, the entries and the field.
RootedOpenDialog::RootedOpenDialog(const OpenPanel& settings, QWidget* parent)
    : QDialog(parent), settings_(settings),
      model_(settings, HostPaths::root(), HostPaths::unresolve(HostPaths::homeDirectory())) {
    const OpenPanelWords& words = settings_.words;
    setWindowTitle(text(settings_.title.empty() ? words.open : settings_.title));
    messageLabel = new QLabel(text(settings_.message), this);
    messageLabel->setWordWrap(true);
    messageLabel->setVisible(!settings_.message.empty());
    pathField = new QLineEdit(this);
    upButton = new QToolButton(this);
    upButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
    upButton->setToolTip(text(words.enclosingFolder));
    upButton->setAccessibleName(text(words.enclosingFolder));
    places = new QListWidget(this);
    entries = new QListWidget(this);
    openButton = new QPushButton(text(settings_.prompt.empty() ? words.open : settings_.prompt), this);
    cancelButton = new QPushButton(text(words.cancel), this);
    // Return in the path field presses it, as it does anywhere in the dialog.
    openButton->setDefault(true);
    places->setMaximumWidth(180);
    entries->setSelectionMode(settings_.allowsMultipleSelection ? QAbstractItemView::ExtendedSelection
                                                                : QAbstractItemView::SingleSelection);

    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(upButton);
    pathRow->addWidget(pathField, 1);
    auto* lists = new QHBoxLayout;
    lists->addWidget(places);
    lists->addWidget(entries, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancelButton);
    buttons->addWidget(openButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(messageLabel);
    layout->addLayout(pathRow);
    layout->addLayout(lists, 1);
    layout->addLayout(buttons);
    resize(640, 420);

    // Reaches the accept() overridden below, so a press can also open a folder or show an alert
    // and leave the dialog up.
    connect(openButton, &QPushButton::clicked, this, [this] { accept(); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { reject(); });
    connect(upButton, &QToolButton::clicked, this, [this] {
        if (auto up = model_.enclosingFolder()) showFolder(*up);
    });
    // textEdited is sent for the user's edits but not for setText(), so paths put there by
    // showInField() do not count as typed.
    connect(pathField, &QLineEdit::textEdited, this, [this] { typed_ = true; });
    connect(places, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { showFolder(pathOf(item)); });
    connect(entries, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { entryActivated(item); });
    connect(entries, &QListWidget::itemSelectionChanged, this, [this] { selectionChanged(); });

    fillPlaces();
    showFolder(model_.startFolder());
}

// Runs once, from the constructor, so folders created while the dialog is open do not join the
// places.
void RootedOpenDialog::fillPlaces() {
    for (const RootedPanelModel::Place& place : model_.places()) {
        auto* item = new QListWidgetItem(text(place.name), places);
        item->setData(pathRole, text(place.path));
        item->setToolTip(text(place.path));
        item->setIcon(style()->standardIcon(place.path == "/"             ? QStyle::SP_DriveHDIcon
                                            : place.path == model_.home() ? QStyle::SP_DirHomeIcon
                                                                          : QStyle::SP_DirIcon));
    }
}

void RootedOpenDialog::showFolder(const std::string& macPath) {
    // The model moves first. When it refuses, the list, the field and the Up button keep showing
    // the earlier folder, and no alert appears.
    if (!model_.showFolder(macPath)) return;
    upButton->setEnabled(model_.enclosingFolder().has_value());
    fillEntries();
    showInField(model_.folder());
}

void RootedOpenDialog::fillEntries() {
    // Clearing a list that has a selection would send itemSelectionChanged and run
    // selectionChanged() halfway through the refill.
    const QSignalBlocker quiet(entries);
    entries->clear();
    for (const RootedPanelModel::Entry& entry : model_.entries()) {
        // A folder's name ends in "/"; a link's does not, and its icon and tip say what it is.
        const bool folder = entry.kind == Kind::folder;
        auto* item = new QListWidgetItem(text(folder ? entry.name + "/" : entry.name), entries);
        item->setData(pathRole, text(entry.path));
        item->setData(kindRole, static_cast<int>(entry.kind));
        QStyle::StandardPixmap icon = folder ? QStyle::SP_DirIcon : QStyle::SP_FileIcon;
        if (entry.kind == Kind::link) {
            // The icon tells whether the link leads to a folder, but activating it is refused
            // either way.
            icon = model_.isFolder(entry.path) ? QStyle::SP_DirLinkIcon : QStyle::SP_FileLinkIcon;
            // Builds the refusal by hand so that the tip has the same sentence as the alert shown
            // on activating the link.
            item->setToolTip(text(model_.refusalText({entry.path, Refusal::link})));
            QFont font = item->font();
            font.setItalic(true);
            item->setFont(font);
        }
        item->setIcon(style()->standardIcon(icon));
    }
}

void RootedOpenDialog::showInField(const std::string& macPath) {
    pathField->setText(text(macPath));
    // From here accept() goes by the selection again, until the user next edits the field.
    typed_ = false;
}

void RootedOpenDialog::selectionChanged() {
    const QList<QListWidgetItem*> selected = entries->selectedItems();
    // With none or several selected there is no single path to show, so the field falls back to
    // the folder.
    showInField(selected.size() == 1 ? pathOf(selected.front()) : model_.folder());
}

void RootedOpenDialog::entryActivated(QListWidgetItem* item) {
    // The list may be older than the disk, so the item is checked again when it is activated.
    const RootedPanelModel::Named named = model_.checked(pathOf(item));
    if (named.refusal != Refusal::none) {
        refuse(named);
        return;
    }
    // A folder is opened here even where folders can be chosen; choosing one takes selecting it
    // and pressing the open button.
    if (model_.isFolder(named.path))
        showFolder(named.path);
    else
        accept();
}

void RootedOpenDialog::refuse(const RootedPanelModel::Named& named) const {
    Alert alert;
    alert.messageText = model_.refusalText(named);
    alert.addButton(settings_.words.ok);
    alert.runModal();
}

bool RootedOpenDialog::typedPick(std::vector<std::string>& picks) {
    // Blanks around the text are dropped before it is resolved, so a name that really begins or
    // ends with one cannot be typed.
    const RootedPanelModel::Named named = model_.typed(pathField->text().trimmed().toStdString());
    if (named.refusal != Refusal::none) {
        refuse(named);
        // The alert has named the text; the field shows again the folder the list shows.
        entries->clearSelection();
        // Needed besides clearing the selection, which sends no signal when nothing was selected
        // and would leave the refused text in the field.
        showInField(model_.folder());
        return false;
    }
    if (model_.takes(named.path)) {
        picks.push_back(named.path);
        return true;
    }
    // Where only files are chosen a folder typed is opened; where only folders are, a file typed
    // shows the folder it lies in.
    showFolder(model_.isFolder(named.path) ? named.path : parentOf(named.path));
    return false;
}

void RootedOpenDialog::accept() {
    std::vector<std::string> picks;
    // A field that was edited down to nothing but blanks counts as not typed, and the selection
    // decides.
    if (typed_ && !pathField->text().trimmed().isEmpty()) {
        if (!typedPick(picks)) return;
    } else {
        for (QListWidgetItem* item : entries->selectedItems())
            picks.push_back(pathOf(item));
        // With nothing selected, the folder being shown is itself the pick, provided folders can
        // be chosen.
        if (picks.empty() && settings_.canChooseDirectories) picks.push_back(model_.folder());
    }
    if (picks.empty()) return;
    // Entries were listed earlier and may since have gone or become links. One refused pick stops
    // the whole set, so the user never gets part of a selection without being told.
    for (std::string& pick : picks) {
        const RootedPanelModel::Named named = model_.checked(pick);
        if (named.refusal != Refusal::none) {
            refuse(named);
            return;
        }
        pick = named.path;
    }
    // A folder where only files are chosen is opened instead.
    if (picks.size() == 1 && !model_.takes(picks[0])) {
        showFolder(picks[0]);
        return;
    }
    // Among several picks, those of the wrong kind are dropped without an alert: a file and a
    // folder selected where only files are chosen leave the file.
    std::erase_if(picks, [this](const std::string& pick) { return !model_.takes(pick); });
    if (picks.empty()) return;
    if (!settings_.allowsMultipleSelection) picks.resize(1);
    // Written only after the checks have passed, and emptied first so that accepting the dialog
    // again does not add to the earlier result.
    chosen_.clear();
    for (const std::string& pick : picks)
        chosen_.push_back(model_.hostPath(pick));
    // Only this call closes the dialog as accepted; the returns above leave it open for another
    // pick.
    QDialog::accept();
}
