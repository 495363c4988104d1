/*
 * Reads battery figures from the I/O registry through one service handle. open() finds the service
 * and stores the handle, close() releases it, and the public getters in between pass through
 * integer(), boolean() or floating(), which look the property up by the name rawValue() gives.
 * Nothing is cached, so two calls can see different figures.
 */
#include "app/Battery.hpp"

#include "platform/host/HostRoot.hpp"

#include <cmath>
#include <cstdio>

const char* Battery::rawValue(Key key) {
    switch (key) {
    case Key::ACPowered:
        return "ExternalConnected";
    case Key::Amperage:
        return "Amperage";
    case Key::CurrentCapacity:
        return "CurrentCapacity";
    case Key::CycleCount:
        return "CycleCount";
    case Key::DesignCapacity:
        return "DesignCapacity";
    case Key::DesignCycleCount:
        return "DesignCycleCount9C";
    case Key::FullyCharged:
        return "FullyCharged";
    case Key::IsCharging:
        return "IsCharging";
    case Key::MaxCapacity:
        return "MaxCapacity";
    case Key::Temperature:
        return "Temperature";
    // Leaves through the return behind the switch, so the function gives a name on every path.
    case Key::TimeRemaining:
        break;
    }
    return "TimeRemaining";
}

IOReturn Battery::open() {
    // A second open() keeps the handle already held, but its answer is not success, so a caller
    // that tests for success must not take it as a fresh opening.
    if (service != 0) {
        std::printf("WARNING - %s:open() - %s connection already open\n", __FILE__, IOSERVICE_BATTERY);
        std::fflush(stdout);
        return kIOReturnStillOpen;
    }
    service =
        IORegistry::getMatchingService(HostRoot::path(), IORegistry::serviceNameMatching(IOSERVICE_BATTERY));
    if (service == 0) {
        // The panels ask again on every refresh: a machine without a battery is said once, and
        // again only after a battery was found in between.
        if (!absenceReported.exchange(true)) {
            std::printf("ERROR - %s:open() - %s service not found\n", __FILE__, IOSERVICE_BATTERY);
            std::fflush(stdout);
        }
        return kIOReturnNotFound;
    }
    absenceReported = false;
    return kIOReturnSuccess;
}

IOReturn Battery::close() {
    IOReturn result = IORegistry::release(service);
    // Cleared even when the release failed, so a later open() starts afresh and the old handle is
    // not used again.
    service = 0;
    if (result != kIOReturnSuccess) {
        std::printf("ERROR - %s:close() - Failed to close\n", __FILE__);
        std::fflush(stdout);
    }
    return result;
}

std::int64_t Battery::integer(Key key) const {
    auto value = IORegistry::createProperty(service, rawValue(key));
    if (!value) return 0;
    if (auto whole = value->intValue()) return *whole;
    // NaN and infinity have no integer value and converting them is undefined, so they read as 0.
    // A fraction is cut off: 12.9 becomes 12.
    if (auto real = value->realValue(); real && std::isfinite(*real)) return static_cast<std::int64_t>(*real);
    return 0;
}

bool Battery::boolean(Key key) const {
    auto value = IORegistry::createProperty(service, rawValue(key));
    if (!value) return false;
    // A property stored as a number instead of a flag counts as true when it is not 0.
    if (auto flag = value->boolValue()) return *flag;
    return value->intValue().value_or(0) != 0;
}

double Battery::floating(Key key) const {
    auto value = IORegistry::createProperty(service, rawValue(key));
    return value ? value->realValue().value_or(0) : 0;
}

std::int64_t Battery::currentCapacity() const {
    return integer(Key::CurrentCapacity);
}
std::int64_t Battery::maxCapactiy() const {
    return integer(Key::MaxCapacity);
}
std::int64_t Battery::designCapacity() const {
    return integer(Key::DesignCapacity);
}
std::int64_t Battery::cycleCount() const {
    return integer(Key::CycleCount);
}
std::int64_t Battery::designCycleCount() const {
    return integer(Key::DesignCycleCount);
}
bool Battery::isACPowered() const {
    return boolean(Key::ACPowered);
}
bool Battery::isCharging() const {
    return boolean(Key::IsCharging);
}
bool Battery::isCharged() const {
    return boolean(Key::FullyCharged);
}
std::int64_t Battery::timeRemaining() const {
    return integer(Key::TimeRemaining);
}

// With 4321 of 5000 the quotient is 86.42 percent and the result 86. A maximum of 0 yields
// infinity or NaN rather than a number, so callers must test for that before converting to an
// integer.
double Battery::charge() const {
    return std::floor(static_cast<double>(currentCapacity()) / static_cast<double>(maxCapactiy()) * 100.0);
}

std::string Battery::timeRemainingFormatted() const {
    const std::int64_t t = timeRemaining();
    // Two 64-bit numbers of up to 20 characters, the colon and the closing zero need 42 bytes at
    // most.
    char text[48];
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(t / 60),
                  static_cast<long long>(t % 60));
    return text;
}

double Battery::toFahrenheit(double temperature) {
    return temperature * 1.8 + 32.0;
}

double Battery::toKelvin(double temperature) {
    return temperature + 273.15;
}

double Battery::temperature(TemperatureUnit unit) const {
    // The registry figure is divided by 100 to get degrees Celsius: 3012 is 30.12.
    double celsius = floating(Key::Temperature) / 100.0;
    double value = celsius;
    switch (unit) {
    case TemperatureUnit::Celsius:
        break;
    case TemperatureUnit::Fahrenheit:
        value = toFahrenheit(celsius);
        break;
    case TemperatureUnit::Kelvin:
        value = toKelvin(celsius);
        break;
    }
    // Rounding comes after the conversion. 30.12 degrees Celsius is 86.216 Fahrenheit and gives
    // 87; rounding to 31 first would give 88.
    return std::ceil(value);
}
