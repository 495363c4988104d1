#pragma once
// A temporary folder shaped like the parts of /proc and /sys that the host readers look at, built
// file by file by each test and removed afterwards.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

class HostFixture {
public:
    HostFixture() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tidvel-host-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a fixture folder");
        root_ = pattern;
    }
    ~HostFixture() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    HostFixture(const HostFixture&) = delete;
    HostFixture& operator=(const HostFixture&) = delete;

    const std::string& root() const { return root_; }
    std::filesystem::path operator/(const std::string& hostPath) const { return root_ + hostPath; }

    void write(const std::string& hostPath, const std::string& contents) const {
        std::filesystem::path p = *this / hostPath;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out << contents;
    }
    void folder(const std::string& hostPath) const { std::filesystem::create_directories(*this / hostPath); }
    // A link at hostPath whose target is written as given (relative targets stay in the fixture).
    void link(const std::string& target, const std::string& hostPath) const {
        std::filesystem::path p = *this / hostPath;
        std::filesystem::create_directories(p.parent_path());
        std::filesystem::create_symlink(target, p);
    }

    // Processors 0..n-1 online, `threadsPerCore` logical processors per core, one package.
    void cpus(int n, int threadsPerCore) const {
        write("/sys/devices/system/cpu/online", n == 1 ? "0\n" : "0-" + std::to_string(n - 1) + "\n");
        for (int cpu = 0; cpu < n; ++cpu) {
            std::string topology = "/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/topology/";
            write(topology + "physical_package_id", "0\n");
            write(topology + "core_id", std::to_string(cpu / threadsPerCore) + "\n");
        }
    }

    // A mains adapter, plugged in or not.
    void mains(bool online) const {
        write("/sys/class/power_supply/AC/type", "Mains\n");
        write("/sys/class/power_supply/AC/online", online ? "1\n" : "0\n");
    }

    // A laptop: a mains adapter and a battery BAT0 that counts charge in µAh, at 4000 of 5000 mAh
    // (5200 by design), 512 cycles, drawing 1000 mA at 30.1 °C.
    void laptop(const std::string& status = "Discharging", bool onMains = false) const {
        mains(onMains);
        const std::string bat = "/sys/class/power_supply/BAT0/";
        write(bat + "type", "Battery\n");
        write(bat + "present", "1\n");
        write(bat + "scope", "System\n");
        write(bat + "status", status + "\n");
        write(bat + "charge_now", "4000000\n");
        write(bat + "charge_full", "5000000\n");
        write(bat + "charge_full_design", "5200000\n");
        write(bat + "current_now", "1000000\n");
        write(bat + "cycle_count", "512\n");
        write(bat + "temp", "301\n");
    }

private:
    std::string root_;
};
