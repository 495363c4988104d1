#pragma once
// Sets and clears environment variables for one test or case and puts back what was there, so a
// locale, time zone or root chosen by one case never leaks into the next.

#include <cstdlib>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>

class ScopedEnvironment {
public:
    // Unsets every name in `cleared`, then sets each of `values`.
    explicit ScopedEnvironment(std::initializer_list<const char*> cleared,
                               const std::map<std::string, std::string>& values = {}) {
        for (const char* name : cleared) {
            save(name);
            ::unsetenv(name);
        }
        for (const auto& [name, value] : values) {
            save(name);
            ::setenv(name.c_str(), value.c_str(), 1);
        }
    }
    ~ScopedEnvironment() { restore(); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    // Puts the saved values back now, for callers that must act on the restored environment
    // (a time zone re-read, say); later calls do nothing.
    void restore() {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        saved_.clear();
    }

private:
    // Only the first sight of a name counts: that is the value from before.
    void save(const std::string& name) {
        if (saved_.count(name)) return;
        const char* old = std::getenv(name.c_str());
        saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }

    std::map<std::string, std::optional<std::string>> saved_;
};
