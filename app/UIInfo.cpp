/*
 * Parses the theme property list into records and serves colours and fonts from them. Each look-up
 * goes through nsMyUI to currentTable, which checks the file's stamp under a lock and parses again
 * only if the kept table may be out of date. Tables are replaced whole and never changed in place,
 * so a caller can go on reading the one it holds after the lock is released.
 */
#include "app/UIInfo.hpp"

#include "app/AppModuleService.hpp"
#include "app/LogUtil.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/FileManager.hpp"

#include <mutex>
#include <optional>
#include <set>

namespace {

// Whole numbers as the file gives them; a real is cut to its whole part, as number objects read.
std::optional<std::int64_t> wholeNumber(const PropertyList& dict, const char* key) {
    const PropertyList* v = dict.get(key);
    if (!v) return std::nullopt;
    if (auto i = v->intValue()) return i;
    if (auto r = v->realValue()) return std::int64_t(*r);
    return std::nullopt;
}

// A missing component counts as 0. Fractions are lost on the way, so 127.9 gives 127.
double component(const PropertyList& dict, const char* key) {
    return double(wholeNumber(dict, key).value_or(0));
}

double real(const PropertyList& dict, const char* key, double fallback) {
    const PropertyList* v = dict.get(key);
    if (!v) return fallback;
    return v->realValue().value_or(fallback);
}

// The path and stamp describe the file the table was read from. All fields are read and written
// under the mutex and have to change together, or a stale table would pass for a current one.
struct Cache {
    std::mutex mutex;
    std::string path;
    FileManager::Stamp stamp;
    // Whether the file had been left alone for a while when it was read. A file written just
    // before it was read may be written again within the same tick of the file system's clock,
    // at the same size, and look unchanged: such a reading is not trusted, as git does with racy
    // index entries.
    bool settled = false;
    std::shared_ptr<const std::map<std::string, MyUI>> table;
};

Cache& cache() {
    static Cache c;
    return c;
}

} // namespace

std::map<std::string, MyUI> UIInfo::tableFrom(const PropertyList& root) {
    std::map<std::string, MyUI> table;
    const PropertyList::Dictionary* entries = root.dictionaryValue();
    if (!entries) return table;
    for (const auto& [key, value] : *entries) {
        MyUI ui;
        // The words are matched anywhere in the key and in lower case only. A key may hold several
        // of them and then gets the fields of each; with none it keeps the record's defaults.
        const bool isColor = key.find("color") != std::string::npos;
        const bool isFont = key.find("font") != std::string::npos;
        const bool isButton = key.find("button") != std::string::npos;
        // A font entry carries a colour too, which nsFontColor reads from the same fields.
        if (isColor || isFont) {
            ui.red = component(value, "red");
            ui.green = component(value, "green");
            ui.blue = component(value, "blue");
            ui.alpha = real(value, "alpha", 1);
        }
        if (isFont) {
            const PropertyList* name = value.get("name");
            ui.name = name && name->stringValue() ? *name->stringValue() : "Times-Roman";
            ui.size = real(value, "size", 12);
            ui.weight = wholeNumber(value, "weight").value_or(12);
        }
        if (isButton) {
            ui.bred = component(value, "bred");
            ui.bgreen = component(value, "bgreen");
            ui.bblue = component(value, "bblue");
            // Left out, balpha is 0, whereas alpha above is 1.
            ui.balpha = real(value, "balpha", 0);
        }
        table.emplace(key, ui);
    }
    return table;
}

std::shared_ptr<const std::map<std::string, MyUI>> UIInfo::currentTable() {
    static const auto empty = std::make_shared<const std::map<std::string, MyUI>>();
    const std::optional<std::string> path =
        Bundle::main().pathForResource(AppModuleService::fileName() + "UI", "plist");
    Cache& c = cache();
    // The lock covers the stamp, the read and the parse, so threads that find the table outdated
    // together parse it one after another instead of mixing their results.
    std::lock_guard lock(c.mutex);
    const std::optional<FileManager::Stamp> stamp =
        path ? FileManager::defaultManager().stampOfItem(*path) : std::nullopt;
    if (!stamp) {
        // The shared empty table doubles as a marker: comparing pointers tells whether the loss
        // was already logged, so a missing file gives one line until it has been back.
        if (c.table != empty)
            LogUtil::log("theme table " + AppModuleService::fileName() + "UI.plist is missing");
        // With no path kept, the check below fails once the file returns, even if its stamp is the
        // old one.
        c.path.clear();
        c.table = empty;
        return empty;
    }
    if (c.table && c.settled && c.path == *path && c.stamp == *stamp) return c.table;
    // The stamp was taken before this read. If the file is replaced in between, the kept stamp is
    // the older one and the next look-up reads again.
    std::optional<PropertyList> root = PropertyList::read(*path);
    if (!root || !root->dictionaryValue()) LogUtil::log("theme table " + *path + " is not a dictionary");
    c.path = *path;
    c.stamp = *stamp;
    // Counted in whole seconds: a file modified at 100 and read at 101 gives 1 and is parsed again
    // at the next look-up, while a reading at 102 gives 2 and is kept.
    c.settled = static_cast<std::int64_t>(Date::now().timeIntervalSince1970) - stamp->modifiedSeconds >= 2;
    c.table = std::make_shared<const std::map<std::string, MyUI>>(root ? tableFrom(*root)
                                                                       : std::map<std::string, MyUI>{});
    return c.table;
}

std::map<std::string, MyUI> UIInfo::AllUIs() {
    return *currentTable();
}

MyUI UIInfo::nsMyUI(const std::string& key) {
    // Holding the pointer keeps the table alive while the iterator is in use, since another thread
    // may put a new one in the cache meanwhile.
    auto table = currentTable();
    auto it = table->find(key);
    if (it != table->end()) return it->second;
    // Once per key: a missing key is looked up again for every row drawn.
    static std::mutex loggedMutex;
    // The set lasts as long as the process, so a key is reported once even if the file changes
    // later.
    static std::set<std::string> logged;
    std::lock_guard lock(loggedMutex);
    if (logged.insert(key).second) LogUtil::log("theme key \"" + key + "\" is missing from the theme table");
    return MyUI();
}

Color UIInfo::nsColor(const std::string& key) {
    const MyUI ui = nsMyUI(key);
    // Components are stored from 0 to 255 and the colour takes 0 to 1, so 51 becomes 0.2.
    return Color::colorWithRed(ui.red / 255, ui.green / 255, ui.blue / 255, ui.alpha);
}

Font UIInfo::nsFont(const std::string& key) {
    const MyUI ui = nsMyUI(key);
    return Font::fontWithName(ui.name, ui.size);
}

Color UIInfo::nsFontColor(const std::string& key) {
    return nsColor(key);
}
