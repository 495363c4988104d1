#include "platform/appkit/Workspace.hpp"

#include <QDesktopServices>
#include <QUrl>

#include <filesystem>
#include <sys/stat.h>

namespace {
std::unique_ptr<Workspace>& sharedSlot() {
    static std::unique_ptr<Workspace> slot;
    return slot;
}
} // namespace

Workspace& Workspace::shared() {
    auto& slot = sharedSlot();
    if (!slot) slot = std::make_unique<Workspace>();
    return *slot;
}

void Workspace::setShared(std::unique_ptr<Workspace> workspace) {
    sharedSlot() = std::move(workspace);
}

bool Workspace::selectFile(const std::string& fullPath, const std::string&) {
    struct stat st {};
    if (fullPath.empty() || lstat(fullPath.c_str(), &st) != 0) return false;
    // Desktop file viewers open a folder; the item's folder is the nearest to selecting it.
    const std::filesystem::path item(fullPath);
    const std::string folder = S_ISDIR(st.st_mode) ? fullPath : item.parent_path().string();
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)));
}

bool Workspace::open(const std::string& url) {
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme().isEmpty()) return false;
    return QDesktopServices::openUrl(parsed);
}
