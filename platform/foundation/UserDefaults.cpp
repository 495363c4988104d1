/*
 * Keeps an application's settings as a dictionary in memory, backed by one XML property list. The
 * typed reads go through object(), which loads the file on first use; changes update the
 * dictionary and rewrite the whole file under the instance's lock. The shared instance has a lock
 * of its own and is replaced when its path changes.
 */
#include "platform/foundation/UserDefaults.hpp"

#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/HostPaths.hpp"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Guards the pointer below, not the settings; those are under each instance's mutex_.
std::mutex standardMutex;
std::unique_ptr<UserDefaults> standardDefaults;

std::string applicationDomain() {
    const Bundle& main = Bundle::main();
    if (auto id = main.bundleIdentifier(); id && !id->empty()) return *id;
    return fs::path(main.executablePath()).filename().string();
}

} // namespace

UserDefaults::UserDefaults(std::string path) : path_(std::move(path)) {}

std::string UserDefaults::standardPath() {
    std::string folder;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is passed over, as if it were unset.
    if (HostPaths::root().empty() && xdg && *xdg == '/')
        folder = xdg;
    else
        folder = HostPaths::homeDirectory() + "/.config";
    std::string domain = applicationDomain();
    if (domain.empty()) domain = "Tidvel";
    return folder + "/" + domain + ".plist";
}

UserDefaults& UserDefaults::standard() {
    std::lock_guard lock(standardMutex);
    const std::string path = standardPath();
    // Replacing the object destroys the old one, and with it whatever references were handed out
    // before.
    if (!standardDefaults || standardDefaults->path() != path)
        standardDefaults = std::make_unique<UserDefaults>(path);
    return *standardDefaults;
}

void UserDefaults::resetStandardUserDefaults() {
    std::lock_guard lock(standardMutex);
    standardDefaults.reset();
}

void UserDefaults::loadIfNeeded() const {
    if (loaded_) return;
    // Set before reading, so a missing or unreadable file counts as empty settings and is not
    // tried again on each call.
    loaded_ = true;
    values_.clear();
    auto plist = PropertyList::read(path_);
    if (plist && plist->dictionaryValue()) values_ = *plist->dictionaryValue();
}

// The caller holds mutex_ and has loaded the values, since the whole dictionary replaces the file.
bool UserDefaults::writeLocked() const {
    std::error_code ec;
    fs::create_directories(fs::path(path_).parent_path(), ec);
    // Written beside the file and renamed over it, so a reader never sees half a file.
    const std::string temp = path_ + ".tmp." + std::to_string(::getpid());
    if (!PropertyList(values_).write(temp, PropertyList::Format::XML)) return false;
    fs::rename(temp, path_, ec);
    if (ec) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

std::optional<PropertyList> UserDefaults::object(const std::string& forKey) const {
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    auto it = values_.find(forKey);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> UserDefaults::string(const std::string& forKey) const {
    // object() takes the lock and returns a copy; locking here too would deadlock, as std::mutex
    // is not recursive.
    auto value = object(forKey);
    return value ? value->stringValue() : std::nullopt;
}

std::optional<std::int64_t> UserDefaults::integer(const std::string& forKey) const {
    auto value = object(forKey);
    return value ? value->intValue() : std::nullopt;
}

bool UserDefaults::boolean(const std::string& forKey) const {
    auto value = object(forKey);
    return value && value->boolValue().value_or(false);
}

void UserDefaults::set(const PropertyList& value, const std::string& forKey) {
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    values_[forKey] = value;
    // The result is dropped: after a failed write the value still stands in memory, and
    // synchronize() can try again.
    writeLocked();
}

void UserDefaults::removeObject(const std::string& forKey) {
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    // An absent key leaves the file untouched.
    if (values_.erase(forKey) > 0) writeLocked();
}

bool UserDefaults::synchronize() {
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    return writeLocked();
}
