#pragma once
// What the screen benchmarks share: an offscreen application, the bundle given by `--bundle`, and
// a host whose /proc and /sys are the running machine's with a laptop battery from a fixture.

#include "platform/foundation/Bundle.hpp"
#include "platform/host/HostRoot.hpp"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace screenbench {

// A host root in a temporary folder: the machine's own figures, and a discharging battery.
inline std::string hostWithBattery() {
    namespace fs = std::filesystem;
    fs::path root = fs::temp_directory_path() / ("tidvel-bench-host-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "sys/class");
    fs::create_directory_symlink("/proc", root / "proc");
    fs::create_directory_symlink("/sys/devices", root / "sys/devices");
    if (fs::exists("/sys/class/dmi")) fs::create_directory_symlink("/sys/class/dmi", root / "sys/class/dmi");
    fs::path bat = root / "sys/class/power_supply/BAT0";
    fs::create_directories(bat);
    auto write = [&](const char* name, const char* value) { std::ofstream(bat / name) << value << "\n"; };
    write("type", "Battery");
    write("status", "Discharging");
    write("charge_now", "3650000");
    write("charge_full", "5000000");
    write("charge_full_design", "5200000");
    write("current_now", "1200000");
    write("time_to_empty_now", "7500");
    write("cycle_count", "312");
    write("temp", "305");
    return root.string();
}

// Runs the registered benchmarks under an offscreen application on that host; `--bundle PATH`
// names the bundle whose resources the screens read.
inline int runScreenBenchmarks(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string bundle;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--bundle") == 0 && i + 1 < argc) {
            bundle = argv[++i];
            continue;
        }
        args.push_back(argv[i]);
    }
    QApplication app(argc, argv);
    if (!bundle.empty()) {
        if (auto b = Bundle::atPath(bundle)) Bundle::setMain(*b);
    }
    const std::string root = hostWithBattery();
    HostRoot::set(root);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(root);
    return 0;
}

} // namespace screenbench
