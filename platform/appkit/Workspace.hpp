#pragma once
// The desktop's shared services the interface asks for: showing a file in the file viewer and
// opening a web link in the default browser. Tests install a workspace of their own, so no test
// starts a file viewer or a browser (or give the desktop's one a session bus of their own).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A running application as the workspace lists it.
struct RunningApplication {
    std::int64_t processIdentifier = 0;
    std::optional<std::string> localizedName;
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
    // The user's running programs in the order of their process identifiers, each named after
    // its application bundle when it runs from one ("Google Chrome" for ".../Google
    // Chrome.app/Contents/MacOS/..."), else after its command.
    virtual std::vector<RunningApplication> runningApplications();
};
