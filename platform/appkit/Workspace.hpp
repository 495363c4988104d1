#pragma once
// The desktop's shared services the interface asks for: showing a file in the file viewer,
// opening a web link in the default browser, and the applications the user runs. Tests install a
// workspace of their own, so no test starts a file viewer or a browser (or give the desktop's one
// a session bus of their own), and point the host root at a fixture process list.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One application of the user's that runs now.
struct RunningApplication {
    std::int64_t processIdentifier = 0;
    // The name the user knows the application by; absent when the process has no readable name.
    std::optional<std::string> localizedName;
    // The program file the process runs, as the host names it; absent when it cannot be read.
    std::optional<std::string> executablePath = std::nullopt;
};

class Workspace {
public:
    virtual ~Workspace() = default;

    static Workspace& shared();
    // Replaces the shared workspace; nullptr restores the desktop's.
    static void setShared(std::unique_ptr<Workspace> workspace);

    // Shows the item at fullPath selected in the file viewer (the desktop's file manager, asked
    // over the session bus); where no file manager answers there, opens the item's folder. An
    // empty root means the viewer's main window. False when the item does not exist or nothing
    // could show it.
    virtual bool selectFile(const std::string& fullPath, const std::string& inFileViewerRootedAtPath);
    // Opens a URL text (a web link, or a file URL) with its default application.
    virtual bool open(const std::string& url);
    // The user's running programs in ascending process id, read from the host's process list
    // (proc/ under the host root), each named after the innermost application bundle it runs from
    // ("Google Chrome" for ".../Google Chrome.app/Contents/MacOS/..."), else after its program
    // file; the browsers' programs go by the names they carry on the Mac ("Google Chrome",
    // "Firefox", "Safari"), under whatever name they were started.
    virtual std::vector<RunningApplication> runningApplications();
    // The name an executable goes by (itself when it is none of the browsers').
    static std::string applicationName(const std::string& executable);
};
