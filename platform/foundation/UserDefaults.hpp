#pragma once
// The application's settings that last across runs: a typed property list per application,
// "<bundle identifier>.plist" in the host's config folder ($XDG_CONFIG_HOME or ~/.config, or
// <home>/.config inside TIDVEL_ROOT when it is set, so tests never touch the real one). Values
// keep their types; a write reaches the file at once.

#include "platform/foundation/PropertyList.hpp"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

class UserDefaults {
public:
    // Settings kept in the given file.
    explicit UserDefaults(std::string path);

    // The running application's settings. Follows TIDVEL_ROOT: when it changes, the next call
    // opens the file of the new root, so callers do not keep the reference across such a change.
    static UserDefaults& standard();
    // Forgets the standard settings held in memory; the next standard() reads the file again.
    static void resetStandardUserDefaults();
    // Where the standard settings live for the current root and main bundle.
    static std::string standardPath();

    const std::string& path() const { return path_; }

    // The value under the key, of whatever type it was stored with; nothing when absent.
    std::optional<PropertyList> object(const std::string& forKey) const;
    // Typed reads: nothing when absent or stored with another type.
    std::optional<std::string> string(const std::string& forKey) const;
    std::optional<std::int64_t> integer(const std::string& forKey) const;
    // False when absent or not a Boolean.
    bool boolean(const std::string& forKey) const;

    void set(const PropertyList& value, const std::string& forKey);
    void removeObject(const std::string& forKey);
    // Writes what is held to the file; true when it was written.
    bool synchronize();

private:
    void loadIfNeeded() const;
    bool writeLocked() const;

    std::string path_;
    mutable std::mutex mutex_;
    mutable bool loaded_ = false;
    mutable PropertyList::Dictionary values_;
};
