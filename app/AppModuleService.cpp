/*
 * Turns the edition's property list into the one module table of the process, expands the home
 * folder in its URLs and keeps the tri-state marks of its rows consistent. The first call of
 * appModules() runs loadTable(), which finds the resource, has modulesFromPropertyList() check and
 * build it, and ends the process on a failure. checkTable() walks the whole tree before anything
 * is built, so the building code reads required keys without testing them again. categoriesOf()
 * and updateState() work on that same static table; updateState() takes no lock, so its callers
 * must keep to one thread.
 */
#include "app/AppModuleService.hpp"

#include "app/FolderInfo.hpp"
#include "platform/foundation/Bundle.hpp"

#include <cstdio>
#include <cstdlib>

namespace {

const std::string kModulesSuffix = "Modules";

// Stops start-up: the rest of the system addresses entries by position and has no use for a
// partial table.
[[noreturn]] void stopWithBrokenTable(const std::string& message) {
    std::fprintf(stderr, "Tidvel cannot start: %s\n", message.c_str());
    std::fflush(stderr);
    std::exit(EXIT_FAILURE);
}

// Positions in messages count from 0, as the indexes of the table do: the third entry is reported
// as "entry 2".
std::string where(std::size_t moduleIndex) {
    return "entry " + std::to_string(moduleIndex);
}

// Names the first required key that is missing or of another kind, or "" when all are there.
std::string missingText(const PropertyList& dict, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        const PropertyList* value = dict.get(key);
        if (!value || value->type() != PropertyList::Type::String) return key;
    }
    return "";
}

// Returns the name of the first bad key, or "" when the target can be used. A target that is not a
// dictionary passes, because a plain text is allowed too and the builder turns other kinds into an
// empty URL or an empty list.
std::string checkTarget(const PropertyList& target) {
    if (target.type() != PropertyList::Type::Dictionary) return "";
    if (std::string key = missingText(target, {"url", "type"}); !key.empty()) return key;
    const PropertyList* checked = target.get("checked");
    if (!checked || checked->type() != PropertyList::Type::Integer) return "checked";
    return "";
}

// The rules of the table beyond the lenient keys; "" when the table keeps them.
std::string checkTable(const PropertyList& root) {
    const PropertyList::Array* modules = root.arrayValue();
    if (!modules) return "the root is not an array";
    for (std::size_t mi = 0; mi < modules->size(); ++mi) {
        const PropertyList& module = (*modules)[mi];
        if (module.type() != PropertyList::Type::Dictionary) return where(mi) + " is not a dictionary";
        if (std::string key = missingText(module, {"title", "image", "tab", "description"}); !key.empty())
            return where(mi) + ": key \"" + key + "\" is missing or not a text";
        const PropertyList::Array* features = module.array("features");
        if (!features) return where(mi) + ": key \"features\" is missing or not an array";
        for (std::size_t fi = 0; fi < features->size(); ++fi) {
            const PropertyList& feature = (*features)[fi];
            // A feature that is not a dictionary holds no keys at all, so it is reported under
            // "image", the first key it would need.
            std::string key = feature.type() == PropertyList::Type::Dictionary
                                  ? missingText(feature, {"image", "description"})
                                  : std::string("image");
            if (!key.empty())
                return where(mi) + ", feature " + std::to_string(fi) + ": key \"" + key +
                       "\" is missing or not a text";
        }
        // Categories are optional: an entry without such an array passes, while the missing
        // features array above is an error.
        const PropertyList::Array* categories = module.array("categories");
        if (!categories) continue;
        for (std::size_t ci = 0; ci < categories->size(); ++ci) {
            const PropertyList& category = (*categories)[ci];
            const std::string at = where(mi) + ", category " + std::to_string(ci);
            if (category.type() != PropertyList::Type::Dictionary) return at + " is not a dictionary";
            if (std::string key = missingText(category, {"title", "image", "description"}); !key.empty())
                return at + ": key \"" + key + "\" is missing or not a text";
            if (const PropertyList* url = category.get("url")) {
                if (std::string key = checkTarget(*url); !key.empty())
                    return at + ": key \"url\": target key \"" + key + "\" is missing or of another kind";
            }
            if (const PropertyList::Array* urls = category.array("urls")) {
                for (std::size_t ui = 0; ui < urls->size(); ++ui) {
                    if (std::string key = checkTarget((*urls)[ui]); !key.empty())
                        return at + ": key \"urls\", target " + std::to_string(ui) + ": key \"" + key +
                               "\" is missing or of another kind";
                }
            }
        }
    }
    return "";
}

// Relies on checkTarget() having accepted the dictionary: url, type and checked are read here
// without a test or a fallback.
FolderUrl targetFromDictionary(const PropertyList& dict) {
    return FolderUrl(AppModuleService::updateModuleURL(dict.string("url")), dict.string("type"),
                     dict.integer("checked"));
}

// Title, image and description were checked before and are read directly. The other keys are
// lenient: an absent size, type or state leaves the default of Category in place, and one that is
// present but of another kind becomes 0, "Folder" and 0 in turn.
Category categoryFrom(const PropertyList& dict) {
    Category category;
    category.title = dict.string("title");
    category.image = dict.string("image");
    if (const PropertyList* size = dict.get("size")) category.size = size->intValue().value_or(0);
    category.description = dict.string("description");
    const PropertyList* url = dict.get("url");
    // An absent url is passed on as an empty text, so it takes the same path as an empty one and
    // ends as FolderUrl("").
    category.url = AppModuleService::updateModuleURLFormat(url ? *url : PropertyList(std::string()));
    if (const PropertyList* urls = dict.get("urls"); urls && urls->arrayValue())
        category.urls = AppModuleService::updateModuleURLsFormat(*urls);
    if (const PropertyList* type = dict.get("type")) category.type = type->stringValue().value_or("Folder");
    if (const PropertyList* state = dict.get("state")) category.state = state->intValue().value_or(0);
    return category;
}

std::vector<Module> loadTable() {
    // The edition name selects the table: an edition called "Basic" would read BasicModules.plist.
    const std::string name = AppModuleService::fileName() + kModulesSuffix;
    const std::string resource = name + ".plist";
    std::optional<std::string> path = Bundle::main().pathForResource(name, "plist");
    if (!path) stopWithBrokenTable("the module table " + resource + " is missing from the bundle");
    std::optional<PropertyList> root = PropertyList::read(*path);
    if (!root) stopWithBrokenTable("the module table " + resource + " cannot be read");
    std::string error;
    std::optional<std::vector<Module>> modules = AppModuleService::modulesFromPropertyList(*root, error);
    if (!modules) stopWithBrokenTable("the module table " + resource + " is broken: " + error);
    return std::move(*modules);
}

bool inRange(std::int64_t index, std::size_t count) {
    return index >= 0 && static_cast<std::size_t>(index) < count;
}

} // namespace

const std::string& AppModuleService::fileName() {
    // Read once and kept, since the name cannot change while the process runs. A missing name ends
    // the process here, because without it no table can be located.
    static const std::string name = [] {
        const PropertyList* value = Bundle::main().objectForInfoDictionaryKey("File Name");
        std::optional<std::string> text = value ? value->stringValue() : std::nullopt;
        if (!text) stopWithBrokenTable("Info.plist: key \"File Name\" is missing or not a text");
        return *text;
    }();
    return name;
}

std::vector<Module>& AppModuleService::appModules() {
    // A function-local static: the load runs once, and a second thread waits for it.
    static std::vector<Module> modules = loadTable();
    return modules;
}

// The pointer leads into the shared table and not to a copy, so a write through it changes what
// every later reader of that entry sees.
std::vector<Category>* AppModuleService::categoriesOf(std::int64_t moduleIndex) {
    auto& modules = appModules();
    if (moduleIndex < 0 || static_cast<std::size_t>(moduleIndex) >= modules.size()) return nullptr;
    auto& categories = modules[static_cast<std::size_t>(moduleIndex)].categories;
    return categories ? &*categories : nullptr;
}

std::optional<std::vector<Module>> AppModuleService::modulesFromPropertyList(const PropertyList& root,
                                                                             std::string& error) {
    // Must come before the loop: the code below dereferences the root array and each features
    // array without a test, which holds only for a table that passed. On success this also leaves
    // the error text empty.
    error = checkTable(root);
    if (!error.empty()) return std::nullopt;
    std::vector<Module> modules;
    for (const PropertyList& dict : *root.arrayValue()) {
        Module module;
        module.title = dict.string("title");
        module.image = dict.string("image");
        module.tab = dict.string("tab");
        module.description = dict.string("description");
        for (const PropertyList& feature : *dict.array("features"))
            module.features.push_back(Feature{feature.string("image"), feature.string("description")});
        // Assigned to the module even when the key is absent, so such an entry ends with an empty
        // list of categories.
        std::vector<Category> categories;
        if (const PropertyList::Array* list = dict.array("categories")) {
            for (const PropertyList& category : *list)
                categories.push_back(categoryFrom(category));
        }
        module.categories = std::move(categories);
        modules.push_back(std::move(module));
    }
    return modules;
}

std::string AppModuleService::updateModuleURL(const std::string& url) {
    static const std::string tilde = "file://~/";
    // The common case of a URL without the marker returns unchanged, before the home folder is
    // looked up.
    if (url.find(tilde) == std::string::npos) return url;
    // The home folder goes in encoded, as every file URL is, so a blank or a "%" in it still
    // gives a URL that reads back as the same path.
    const std::string replacement =
        "file://" + URL::percentEncodePath(FolderInfo::getUserHomeDirectory()) + "/";
    std::string out;
    std::size_t pos = 0;
    for (;;) {
        std::size_t hit = url.find(tilde, pos);
        if (hit == std::string::npos) break;
        out.append(url, pos, hit - pos);
        out += replacement;
        pos = hit + tilde.size();
    }
    out.append(url, pos, std::string::npos);
    return out;
}

// Accepts both notations of a target: a plain text holding only the URL, or a dictionary that also
// carries type and mark. Any other kind gives an empty URL instead of an error.
FolderUrl AppModuleService::updateModuleURLFormat(const PropertyList& value) {
    if (std::optional<std::string> text = value.stringValue()) {
        if (text->empty()) return FolderUrl("");
        return FolderUrl(updateModuleURL(*text));
    }
    if (value.type() == PropertyList::Type::Dictionary) return targetFromDictionary(value);
    return FolderUrl("");
}

std::vector<FolderUrl> AppModuleService::updateModuleURLsFormat(const PropertyList& value) {
    std::vector<FolderUrl> targets;
    const PropertyList::Array* list = value.arrayValue();
    if (!list) return targets;
    // The list must be of one kind throughout. A text next to a dictionary clears both flags,
    // neither branch runs and the result is empty; an empty list leaves both set and gives an
    // empty result as well.
    bool allTexts = true;
    bool allDictionaries = true;
    for (const PropertyList& element : *list) {
        allTexts = allTexts && element.type() == PropertyList::Type::String;
        allDictionaries = allDictionaries && element.type() == PropertyList::Type::Dictionary;
    }
    if (allTexts) {
        for (const PropertyList& element : *list)
            targets.emplace_back(updateModuleURL(*element.stringValue()));
    } else if (allDictionaries) {
        for (const PropertyList& element : *list)
            targets.push_back(targetFromDictionary(element));
    }
    return targets;
}

// Works from the addressed level upwards: first the children or rows are marked, then the row,
// then the category, since each parent mark is computed from the marks below it. A module or
// category index outside the table changes nothing.
void AppModuleService::updateState(std::int64_t state, std::int64_t moduleIndex, std::int64_t categoryIndex,
                                   std::optional<std::int64_t> fileIndex,
                                   std::optional<std::int64_t> childrenIndex) {
    auto& modules = appModules();
    if (!inRange(moduleIndex, modules.size())) return;
    auto& categories = modules[static_cast<std::size_t>(moduleIndex)].categories;
    if (!categories || !inRange(categoryIndex, categories->size())) return;
    Category& category = (*categories)[static_cast<std::size_t>(categoryIndex)];

    // The category's own mark is set without touching its rows or being computed from them, hence
    // the return before the recalculation at the end.
    if (!fileIndex) {
        category.state = state;
        return;
    }
    // Across every row only two forms write marks: no child index marks the rows alone, and -1
    // marks the rows with all their children. Each row can take the state directly because all its
    // children have just received it.
    if (*fileIndex == -1) {
        for (const auto& row : category.files) {
            if (!childrenIndex) {
                row->checked = state;
            } else if (*childrenIndex == -1) {
                for (const auto& child : row->children)
                    child->checked = state;
                row->checked = state;
            }
        }
    } else if (inRange(*fileIndex, category.files.size())) {
        const auto& row = category.files[static_cast<std::size_t>(*fileIndex)];
        if (!childrenIndex) {
            row->checked = state;
        } else if (*childrenIndex == -1) {
            for (const auto& child : row->children)
                child->checked = state;
            // A row without children keeps its mark here; computing it from an empty list would
            // give 0 whatever it was before.
            if (!row->children.empty()) row->checked = calculateParentState(row->children);
        } else if (inRange(*childrenIndex, row->children.size())) {
            row->children[static_cast<std::size_t>(*childrenIndex)]->checked = state;
            row->checked = calculateParentState(row->children);
        }
    }
    // Runs after each change below the category, and also when a row index was out of range, where
    // it recomputes the mark from unchanged rows.
    category.state = calculateParentState(category.files);
}

// Marks are 1 for on, 0 for off and -1 for mixed. The marks are added up, and a sum of 0 means all
// off, a sum equal to the count all on. Marks 1, 1, 0 give 2 of 3 and so -1.
std::int64_t AppModuleService::calculateParentState(const std::vector<std::shared_ptr<FolderInfo>>& files) {
    if (files.empty()) return 0;
    std::int64_t running = 0;
    for (const auto& node : files) {
        // Once a mixed member is met the result stays -1. Were it simply added, the marks 1 and -1
        // would cancel to 0 and the parent would read as off.
        if (running == -1 || node->checked == -1) {
            running = -1;
        } else {
            running += node->checked;
        }
    }
    if (running == 0) return 0;
    if (running == static_cast<std::int64_t>(files.size())) return 1;
    return -1;
}
