#include "platform/appkit/RootedOpenDialog.hpp"

#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/HostPaths.hpp"
#include "platform/foundation/URL.hpp"

#include <QBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <utility>

namespace {

constexpr int kPathRole = Qt::UserRole;

bool lies(const std::string& path, const std::string& folder) {
    if (folder.empty()) return false;
    if (folder == "/") return !path.empty() && path.front() == '/';
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                              path[folder.size()] == '/');
}

bool isFolder(const std::string& path) {
    bool isDirectory = false;
    return FileManager::defaultManager().fileExists(path, isDirectory) && isDirectory;
}

QString shown(const std::string& hostPath) {
    return QString::fromStdString(HostPaths::unresolve(hostPath));
}

} // namespace

RootedOpenDialog::RootedOpenDialog(const OpenPanel& settings, QWidget* parent)
    : QDialog(parent), settings_(settings), root_(HostPaths::root()),
      realRoot_(FileManager::defaultManager().resolvingSymlinksInPath(root_).value_or(root_)) {
    pathField = new QLineEdit(this);
    places = new QListWidget(this);
    entries = new QListWidget(this);
    openButton = new QPushButton(QStringLiteral("Open"), this);
    cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    openButton->setDefault(true);
    places->setMaximumWidth(180);
    entries->setSelectionMode(settings_.allowsMultipleSelection ? QAbstractItemView::ExtendedSelection
                                                                : QAbstractItemView::SingleSelection);

    auto* lists = new QHBoxLayout;
    lists->addWidget(places);
    lists->addWidget(entries, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancelButton);
    buttons->addWidget(openButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pathField);
    layout->addLayout(lists, 1);
    layout->addLayout(buttons);
    resize(640, 420);

    connect(openButton, &QPushButton::clicked, this, [this] { accept(); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { reject(); });
    connect(pathField, &QLineEdit::returnPressed, this, [this] { accept(); });
    connect(places, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { showFolder(item->data(kPathRole).toString().toStdString()); });
    connect(entries, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { entryActivated(item); });

    fillPlaces();
    // The folder given is a host path inside the root or a Mac path; the home when it names none.
    std::string start;
    if (auto url = URL::string(settings_.directoryURL); url && url->isFileURL()) {
        const std::string given = url->path();
        start = lies(given, root_) ? given : HostPaths::resolve(given);
    }
    if (!isFolder(start) || !liesInRoot(start)) start = HostPaths::homeDirectory();
    if (!isFolder(start) || !liesInRoot(start)) start = root_;
    showFolder(start);
}

void RootedOpenDialog::fillPlaces() {
    const std::string home = HostPaths::homeDirectory();
    const std::pair<std::string, std::string> candidates[] = {
        {"/", root_},
        {NSUserName(), home},
        {"Desktop", home + "/Desktop"},
        {"Documents", home + "/Documents"},
        {"Downloads", home + "/Downloads"},
        {"Applications", HostPaths::resolve("/Applications")},
    };
    for (const auto& [name, path] : candidates) {
        if (!isFolder(path) || !liesInRoot(path)) continue;
        auto* item = new QListWidgetItem(QString::fromStdString(name), places);
        item->setData(kPathRole, QString::fromStdString(path));
        item->setToolTip(shown(path));
    }
}

void RootedOpenDialog::showFolder(const std::string& hostPath) {
    if (!isFolder(hostPath) || !liesInRoot(hostPath)) return;
    folder_ = hostPath;
    while (folder_.size() > 1 && folder_.back() == '/')
        folder_.pop_back();
    pathField->setText(shown(folder_));
    fillEntries();
}

void RootedOpenDialog::fillEntries() {
    entries->clear();
    const auto names = FileManager::defaultManager().contentsOfDirectory(folder_);
    if (!names) return;
    for (const std::string& name : *names) {
        if (!settings_.showsHiddenFiles && !name.empty() && name.front() == '.') continue;
        const std::string path = folder_ == "/" ? "/" + name : folder_ + "/" + name;
        const bool folder = isFolder(path);
        if (!folder && !settings_.canChooseFiles) continue;
        auto* item = new QListWidgetItem(QString::fromStdString(folder ? name + "/" : name), entries);
        item->setData(kPathRole, QString::fromStdString(path));
    }
}

void RootedOpenDialog::entryActivated(QListWidgetItem* item) {
    const std::string path = item->data(kPathRole).toString().toStdString();
    if (!isFolder(path)) {
        accept();
        return;
    }
    if (!liesInRoot(path)) {
        refuse();
        return;
    }
    showFolder(path);
}

std::string RootedOpenDialog::typedPath() const {
    const std::string text = pathField->text().trimmed().toStdString();
    if (text.empty()) return "";
    FileManager& fm = FileManager::defaultManager();
    if (text.front() != '/') {
        const std::string inside = folder_ + "/" + text;
        return fm.itemExists(inside) ? inside : "";
    }
    if (lies(text, root_)) return fm.itemExists(text) ? text : "";
    const std::string inside = HostPaths::resolve(text);
    if (fm.itemExists(inside)) return inside;
    return fm.itemExists(text) ? text : "";
}

bool RootedOpenDialog::liesInRoot(const std::string& hostPath) const {
    const auto real = FileManager::defaultManager().resolvingSymlinksInPath(hostPath);
    return real && lies(*real, realRoot_);
}

bool RootedOpenDialog::takes(const std::string& hostPath) const {
    return isFolder(hostPath) ? settings_.canChooseDirectories : settings_.canChooseFiles;
}

void RootedOpenDialog::refuse() const {
    Alert alert;
    alert.messageText = settings_.outsideRootMessage.empty()
                            ? "You can only select files or directories in '" + root_ + "'"
                            : settings_.outsideRootMessage;
    alert.runModal();
}

void RootedOpenDialog::accept() {
    std::vector<std::string> picks;
    if (pathField->text() != shown(folder_)) {
        // A path the user typed: nothing happens until it names something.
        const std::string typed = typedPath();
        if (typed.empty()) return;
        picks.push_back(typed);
    } else {
        for (QListWidgetItem* item : entries->selectedItems())
            picks.push_back(item->data(kPathRole).toString().toStdString());
        if (picks.empty() && settings_.canChooseDirectories) picks.push_back(folder_);
    }
    if (picks.empty()) return;
    for (const std::string& pick : picks) {
        if (!liesInRoot(pick)) {
            refuse();
            return;
        }
    }
    // A folder where only files are chosen is opened instead.
    if (picks.size() == 1 && !takes(picks[0])) {
        if (isFolder(picks[0])) showFolder(picks[0]);
        return;
    }
    std::erase_if(picks, [this](const std::string& pick) { return !takes(pick); });
    if (picks.empty()) return;
    if (!settings_.allowsMultipleSelection) picks.resize(1);
    chosen_ = std::move(picks);
    QDialog::accept();
}
