#pragma once
// Application bundles laid out in a test's root: an Info.plist with the identifier given (none
// when absent) and a small executable, so a bundle has a size of its own.

#include "tests/support/TempRoot.hpp"

#include <optional>
#include <string>

inline std::string infoPlist(const std::optional<std::string>& identifier) {
    std::string plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>";
    if (identifier) plist += "<key>CFBundleIdentifier</key><string>" + *identifier + "</string>";
    plist += "<key>CFBundleExecutable</key><string>tool</string></dict></plist>\n";
    return plist;
}

// The same Info.plist in UTF-16, little-endian after its byte-order mark, as the Mac reads it too.
inline std::string utf16InfoPlist(const std::string& identifier) {
    std::string plist = infoPlist(identifier);
    plist.replace(plist.find("UTF-8"), 5, "UTF-16");
    std::string out = "\xff\xfe";
    for (char c : plist)
        out += {c, '\0'};
    return out;
}

// The bundle at a Mac path anywhere in the root (a suite's folder, the user's Applications), with
// the Info.plist given as it is written.
inline std::string writeBundleWithInfo(const TempRoot& root, const std::string& macPath,
                                       const std::string& info, std::size_t bytes = 1000) {
    const std::string contents = macPath + "/Contents";
    root.writeFile(contents + "/Info.plist", info);
    root.writeFile(contents + "/MacOS/tool", bytes);
    return contents;
}

inline std::string writeBundle(const TempRoot& root, const std::string& macPath,
                               const std::optional<std::string>& identifier, std::size_t bytes = 1000) {
    return writeBundleWithInfo(root, macPath, infoPlist(identifier), bytes);
}

inline std::string writeApp(const TempRoot& root, const std::string& name,
                            const std::optional<std::string>& identifier, std::size_t bytes = 1000) {
    return writeBundle(root, "/Applications/" + name, identifier, bytes);
}
