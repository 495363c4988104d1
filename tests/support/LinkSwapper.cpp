/*
 * Swaps a folder for a link and back in a loop run through unprivileged::run on a thread of its
 * own. The loop ends when a stop file appears beside the folder, and its result reaches the caller
 * through failure_ once the thread has joined.
 */
#include "tests/support/LinkSwapper.hpp"

#include "tests/support/Unprivileged.hpp"

#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

LinkSwapper::LinkSwapper(const fs::path& folder, const fs::path& target, unsigned linkMicros)
    : stopFile_(folder.string() + ".stop") {
    thread_ = std::thread([this, folder, target, linkMicros, stop = stopFile_] {
        failure_ = unprivileged::run([&]() -> std::string {
            const fs::path aside = folder.string() + ".aside";
            long swaps = 0;
            while (::access(stop.c_str(), F_OK) != 0) {
                if (::rename(folder.c_str(), aside.c_str()) != 0) return "cannot move the folder aside";
                if (::symlink(target.c_str(), folder.c_str()) != 0) return "cannot plant the link";
                if (linkMicros > 0) ::usleep(linkMicros);
                ::unlink(folder.c_str());
                // The link is unlinked just before, because a folder cannot be renamed onto a
                // link. The stop file is looked for only after this step.
                if (::rename(aside.c_str(), folder.c_str()) != 0) return "cannot put the folder back";
                ++swaps;
            }
            return swaps > 0 ? "" : "never swapped";
        });
    });
}

LinkSwapper::~LinkSwapper() {
    if (thread_.joinable()) stop();
}

std::string LinkSwapper::stop() {
    std::ofstream(stopFile_.string()) << "stop";
    thread_.join();
    std::error_code ec;
    fs::remove(stopFile_, ec);
    return failure_;
}
