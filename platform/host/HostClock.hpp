#pragma once
// The host's wall clock in whole seconds since 1970, as time() gives it. Tests fix it for a scope
// so that figures computed against it (the time since start) are exact.

#include <cstdint>
#include <optional>

class HostClock {
public:
    static std::int64_t now();

    class Fixed {
    public:
        explicit Fixed(std::int64_t seconds);
        ~Fixed();
        Fixed(const Fixed&) = delete;
        Fixed& operator=(const Fixed&) = delete;

    private:
        std::optional<std::int64_t> previous_;
    };
};
