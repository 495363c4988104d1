#include "platform/appkit/Workspace.hpp"

#include "platform/foundation/URL.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::unique_ptr<Workspace>& sharedSlot() {
    static std::unique_ptr<Workspace> slot;
    return slot;
}
// The session bus named by the environment at the time of the call, so that a bus started later
// (a test's own) is the one asked.
QDBusConnection sessionBus() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address) return QDBusConnection::sessionBus();
    const QString name = QStringLiteral("tidvel-workspace ") + QString::fromUtf8(address);
    QDBusConnection existing(name);
    if (existing.isConnected()) return existing;
    return QDBusConnection::connectToBus(QString::fromUtf8(address), name);
}

// The desktop's file-manager interface: the file managers of the Linux desktops show the items
// of the list selected in their folder.
bool showItemsInFileManager(const std::string& fullPath) {
    QDBusConnection bus = sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage call =
        QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                       "org.freedesktop.FileManager1", "ShowItems");
    const std::string url = URL::fileURLWithPath(fullPath).absoluteString();
    call << QStringList{QString::fromStdString(url)} << QString();
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage;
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
    if (showItemsInFileManager(fullPath)) return true;
    // Without a file manager on the bus the item's folder is the nearest to selecting it.
    const std::filesystem::path item(fullPath);
    const std::string folder = S_ISDIR(st.st_mode) ? fullPath : item.parent_path().string();
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)));
}

bool Workspace::open(const std::string& url) {
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme().isEmpty()) return false;
    return QDesktopServices::openUrl(parsed);
}

std::vector<RunningApplication> Workspace::runningApplications() {
    namespace fs = std::filesystem;
    std::vector<RunningApplication> applications;
    std::error_code error;
    const uid_t user = getuid();
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
        const std::string pid = entry.path().filename().string();
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        struct stat st {};
        if (stat(entry.path().c_str(), &st) != 0 || st.st_uid != user) continue;
        RunningApplication application;
        application.processIdentifier = std::stoll(pid);
        const std::string exe = fs::read_symlink(entry.path() / "exe", error).string();
        if (const auto end = exe.find(".app/Contents/MacOS/"); !error && end != std::string::npos) {
            const auto begin = exe.rfind('/', end);
            application.localizedName = exe.substr(begin == std::string::npos ? 0 : begin + 1,
                                                   end - (begin == std::string::npos ? 0 : begin + 1));
        } else if (std::ifstream comm(entry.path() / "comm"); comm) {
            std::string name;
            if (std::getline(comm, name) && !name.empty()) application.localizedName = name;
        }
        applications.push_back(std::move(application));
    }
    std::sort(applications.begin(), applications.end(),
              [](const auto& a, const auto& b) { return a.processIdentifier < b.processIdentifier; });
    return applications;
}
