#pragma once
// Shared by the interface tests that build no widgets: a bundle in a test's root with the
// edition's name, the shipped theme table and the six localisation folders, made the main bundle
// while it lives.

#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "tests/support/TempRoot.hpp"

#include <filesystem>
#include <string>

class InterfaceBundle {
public:
    InterfaceBundle(const TempRoot& root, const std::string& edition = "Tidvel") : previous_(Bundle::main()) {
        namespace fs = std::filesystem;
        const fs::path app = root / ("/Bundles/" + edition + ".app");
        resources_ = app / "Contents" / "Resources";
        fs::create_directories(resources_);
        fs::create_directories(app / "Contents" / "MacOS");
        PropertyList(PropertyList::Dictionary{{"File Name", PropertyList(edition)},
                                              {"CFBundleIdentifier", PropertyList("com.korvan." + edition)}})
            .write((app / "Contents" / "Info.plist").string());
        const fs::path source = fs::path(TIDVEL_SOURCE_DIR) / "resources";
        fs::copy_file(source / "TidvelUI.plist", resources_ / (edition + "UI.plist"));
        for (const char* code : {"en", "ja", "es", "fr", "de", "zh-Hant"}) {
            const std::string folder = std::string(code) + ".lproj";
            fs::create_directories(resources_ / folder);
            fs::copy_file(source / folder / "English.strings", resources_ / folder / "English.strings");
        }
        Bundle::setMain(*Bundle::atPath(app.string()));
    }
    ~InterfaceBundle() { Bundle::setMain(previous_); }
    InterfaceBundle(const InterfaceBundle&) = delete;
    InterfaceBundle& operator=(const InterfaceBundle&) = delete;

    const std::filesystem::path& resources() const { return resources_; }

private:
    Bundle previous_;
    std::filesystem::path resources_;
};
