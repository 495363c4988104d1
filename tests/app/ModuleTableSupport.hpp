#pragma once
// Shared by the module-table tests: a bundle that holds the edition's shipped tables, and small
// builders for rows and categories.

#include "app/AppModuleService.hpp"
#include "app/FolderInfo.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/PropertyList.hpp"

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace moduletable {

// A temporary Tidvel.app holding copies of resources/TidvelModules.plist and TidvelSetting.plist,
// made once per test process and set as the main bundle.
class ShippedBundle {
public:
    static const std::filesystem::path& path() {
        static ShippedBundle bundle;
        return bundle.app_;
    }

    ~ShippedBundle() {
        std::error_code ec;
        std::filesystem::remove_all(top_, ec);
    }

private:
    ShippedBundle() {
        namespace fs = std::filesystem;
        top_ = fs::temp_directory_path() / ("tidvel-bundle-" + std::to_string(::getpid()));
        app_ = top_ / "Tidvel.app";
        const fs::path resources = app_ / "Contents" / "Resources";
        fs::create_directories(resources);
        fs::create_directories(app_ / "Contents" / "MacOS");
        PropertyList info(
            PropertyList::Dictionary{{"File Name", PropertyList("Tidvel")},
                                     {"CFBundleIdentifier", PropertyList("com.korvan.Tidvel")}});
        info.write((app_ / "Contents" / "Info.plist").string());
        const fs::path source = fs::path(TIDVEL_SOURCE_DIR) / "resources";
        for (const char* name : {"TidvelModules.plist", "TidvelSetting.plist"})
            fs::copy_file(source / name, resources / name, fs::copy_options::overwrite_existing);
        Bundle::setMain(*Bundle::atPath(app_.string()));
    }

    std::filesystem::path top_;
    std::filesystem::path app_;
};

// Loads the shipped table (once) and hands back the live table.
inline std::vector<Module>& table() {
    ShippedBundle::path();
    return AppModuleService::appModules();
}

// The live table put back to the shipped one, for tests that read its entries whatever other
// tests wrote into it before them.
inline std::vector<Module>& shippedTable() {
    auto& live = table();
    const auto root =
        PropertyList::read((ShippedBundle::path() / "Contents/Resources/TidvelModules.plist").string());
    std::string error;
    auto shipped = root ? AppModuleService::modulesFromPropertyList(*root, error) : std::nullopt;
    if (!shipped) throw std::runtime_error("the shipped module table does not load: " + error);
    live = std::move(*shipped);
    return live;
}

inline std::shared_ptr<FolderInfo> node(std::int64_t findex, std::int64_t size, std::int64_t checked,
                                        std::vector<std::shared_ptr<FolderInfo>> children = {},
                                        const std::string& url = "") {
    std::optional<URL> u = URL::string(url);
    auto n = std::make_shared<FolderInfo>(findex, "None", ImageHandle(), size, ColorState::white(), false,
                                          Date::distantPast(), u ? *u : FolderInfo().url, false,
                                          std::move(children), false, checked);
    return n;
}

inline Category category(std::int64_t state, std::vector<std::shared_ptr<FolderInfo>> files,
                         const std::string& type = "Folder") {
    Category c;
    c.state = state;
    c.files = std::move(files);
    c.type = type;
    return c;
}

// Puts the given categories into a module entry of the live table.
inline std::vector<Category>& setCategories(std::int64_t moduleIndex, std::vector<Category> categories) {
    auto& entry = table()[static_cast<std::size_t>(moduleIndex)];
    entry.categories = std::move(categories);
    return *entry.categories;
}

} // namespace moduletable
