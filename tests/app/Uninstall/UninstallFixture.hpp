#pragma once
// Application bundles laid out in a test's root: an Info.plist with the identifier given (none
// when absent) and a small executable, so a bundle has a size of its own.

#include "tests/support/TempRoot.hpp"

#include <optional>
#include <string>

// The bundle at a Mac path anywhere in the root (a suite's folder, the user's Applications).
inline std::string writeBundle(const TempRoot& root, const std::string& macPath,
                               const std::optional<std::string>& identifier, std::size_t bytes = 1000) {
    const std::string contents = macPath + "/Contents";
    std::string plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>";
    if (identifier) plist += "<key>CFBundleIdentifier</key><string>" + *identifier + "</string>";
    plist += "<key>CFBundleExecutable</key><string>tool</string></dict></plist>\n";
    root.writeFile(contents + "/Info.plist", plist);
    root.writeFile(contents + "/MacOS/tool", bytes);
    return contents;
}

inline std::string writeApp(const TempRoot& root, const std::string& name,
                            const std::optional<std::string>& identifier, std::size_t bytes = 1000) {
    return writeBundle(root, "/Applications/" + name, identifier, bytes);
}
