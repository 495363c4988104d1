#pragma once
// The machine's smart battery as the I/O registry shows it. A reader holds only the handle of the
// open battery service; every figure is read from the registry when it is asked for. open()
// answers 0 when the machine has a battery; users read nothing otherwise and close when done.

#include "platform/host/IORegistry.hpp"

#include <atomic>
#include <cstdint>
#include <string>

class Battery {
public:
    enum class TemperatureUnit { Celsius, Fahrenheit, Kelvin };

    Battery() = default;

    IOReturn open();
    IOReturn close();

    std::int64_t currentCapacity() const;
    std::int64_t maxCapactiy() const;
    std::int64_t designCapacity() const;
    std::int64_t cycleCount() const;
    std::int64_t designCycleCount() const;
    bool isACPowered() const;
    bool isCharging() const;
    bool isCharged() const;
    // Percent of the maximum capacity, rounded down.
    double charge() const;
    // Minutes.
    std::int64_t timeRemaining() const;
    // Hours, a colon and two-digit minutes: "2:05".
    std::string timeRemainingFormatted() const;
    // Whole degrees, rounded up.
    double temperature(TemperatureUnit unit = TemperatureUnit::Celsius) const;

private:
    enum class Key {
        ACPowered,
        Amperage,
        CurrentCapacity,
        CycleCount,
        DesignCapacity,
        DesignCycleCount,
        FullyCharged,
        IsCharging,
        MaxCapacity,
        Temperature,
        TimeRemaining
    };
    static const char* rawValue(Key key);
    static double toFahrenheit(double temperature);
    static double toKelvin(double temperature);

    // Values that are absent or not of the getter's kind read as 0 (false), which is also what a
    // reader that is not open reads.
    std::int64_t integer(Key key) const;
    bool boolean(Key key) const;
    double floating(Key key) const;

    static constexpr const char* IOSERVICE_BATTERY = "AppleSmartBattery";
    // Whether the console was told that no battery was found since one last was.
    static inline std::atomic<bool> absenceReported = false;
    io_service_t service = 0;
};
