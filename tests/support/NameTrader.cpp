/*
 * Trades two names in a loop run through unprivileged::runAs on a thread of its own. Two files
 * beside the first name carry the signals: one tells the constructor that trading has begun, the
 * other tells the loop to end.
 */
#include "tests/support/NameTrader.hpp"

#include "tests/support/NameSwap.hpp"
#include "tests/support/Unprivileged.hpp"

#include <chrono>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

NameTrader::NameTrader(const fs::path& a, const fs::path& b, unsigned user)
    : stopFile_(a.string() + ".stop") {
    const fs::path traded = a.string() + ".traded";
    thread_ = std::thread([this, a, b, traded, user, stop = stopFile_] {
        failure_ = unprivileged::runAs(user, [&]() -> std::string {
            // Counts successful trades only; the first one writes the marker file that the
            // constructor polls for, up to about five seconds.
            long trades = 0;
            // The stop file is looked for now and then only, so the names trade fast.
            while (::access(stop.c_str(), F_OK) != 0)
                for (int i = 0; i < 64; ++i)
                    if (nameswap::exchange(a, b) && trades++ == 0) std::ofstream(traded.string()) << "traded";
            return trades > 0 ? "" : "never traded the names";
        });
    });
    // The trades are under way before the constructor returns.
    for (int i = 0; i < 500 && !fs::exists(traded); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

NameTrader::~NameTrader() {
    if (thread_.joinable()) stop();
}

std::string NameTrader::stop() {
    // The file must exist before the join, or the loop would never end.
    std::ofstream(stopFile_.string()) << "stop";
    thread_.join();
    std::error_code ec;
    fs::remove(stopFile_, ec);
    return failure_;
}
