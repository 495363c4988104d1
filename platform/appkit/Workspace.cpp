#include "platform/appkit/Workspace.hpp"

#include "platform/foundation/URL.hpp"
#include "platform/host/HostRoot.hpp"
#include "platform/host/ProcessPrograms.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QStringList>
#include <QUrl>

#include <cstdlib>

#include <filesystem>
#include <sys/stat.h>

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

std::string Workspace::applicationName(const std::string& executable) {
    return ProcessPrograms::applicationName(executable);
}

std::vector<RunningApplication> Workspace::runningApplications() {
    std::vector<RunningApplication> out;
    const std::int64_t user = ProcessPrograms::currentUser();
    for (ProcessPrograms::Program& program : ProcessPrograms::list(HostRoot::path())) {
        // Another user's applications run in another session, as on the Mac.
        if (program.userIdentifier != user) continue;
        RunningApplication app;
        app.processIdentifier = program.processIdentifier;
        app.localizedName = ProcessPrograms::nameOf(program);
        if (!program.path.empty()) app.executablePath = std::move(program.path);
        out.push_back(std::move(app));
    }
    return out;
}
