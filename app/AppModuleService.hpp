#pragma once
// The module table: one entry per row of the left list, loaded once from the edition's bundle table
// and kept for the life of the process. Positions never change; what changes is the content of an
// entry's categories, always written on the main queue. Also the tri-state marks of that table.

#include "app/Module.hpp"
#include "platform/foundation/PropertyList.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class FolderInfo;

class AppModuleService {
public:
    AppModuleService() = delete;

    // The edition name, "File Name" of the Info.plist.
    static const std::string& fileName();
    // The first access loads the table; a table that breaks its rules stops the process with one
    // message naming the resource and the key.
    static std::vector<Module>& appModules();
    // The categories of one entry of the table; none for an index outside it or an entry that has
    // none.
    static std::vector<Category>* categoriesOf(std::int64_t moduleIndex);

    // "file://~/" expanded to the user's home folder, wherever it stands.
    static std::string updateModuleURL(const std::string& url);
    static FolderUrl updateModuleURLFormat(const PropertyList& value);
    static std::vector<FolderUrl> updateModuleURLsFormat(const PropertyList& value);

    // Builds the table from the resource's root. On a broken table returns nothing and sets `error`
    // to the offending entry and key.
    static std::optional<std::vector<Module>> modulesFromPropertyList(const PropertyList& root,
                                                                      std::string& error);

    // Sets marks in one category and recomputes the levels above. `fileIndex` absent marks the
    // category alone; -1 addresses every row, and the same for `childrenIndex` within a row.
    // Runs on the main queue.
    static void updateState(std::int64_t state, std::int64_t moduleIndex, std::int64_t categoryIndex,
                            std::optional<std::int64_t> fileIndex, std::optional<std::int64_t> childrenIndex);
    // The mark of a parent: on when every member is on, off when every member is off (or there are
    // none), mixed otherwise.
    static std::int64_t calculateParentState(const std::vector<std::shared_ptr<FolderInfo>>& files);
};
