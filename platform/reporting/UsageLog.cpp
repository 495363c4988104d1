/*
 * Turns each named event into one JSON line and appends it to the file at path_. The time stamp
 * and the text are made before the mutex is taken, so only opening, writing and closing the file
 * are serialized between threads.
 */
#include "platform/reporting/UsageLog.hpp"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <unistd.h>

UsageLog::UsageLog(std::string path) : path_(std::move(path)) {}

std::string UsageLog::line(double time, const std::string& name, const Attributes& attributes) {
    // Starts as an object so that an event without attributes prints {} and not null.
    nlohmann::json attrs = nlohmann::json::object();
    for (const auto& [key, value] : attributes)
        attrs[key] = value;
    nlohmann::json event = {{"time", time}, {"name", name}, {"attributes", attrs}};
    // Titles come from file and module names, which need not be valid UTF-8.
    return event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool UsageLog::append(const std::string& name, const Attributes& attributes) const {
    using namespace std::chrono;
    const double now = duration<double>(system_clock::now().time_since_epoch()).count();
    const std::string text = line(now, name, attributes) + "\n";

    std::lock_guard lock(mutex_);
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // Interrupted before a byte was taken: done has not moved, so the same range is tried
        // again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return done == text.size();
}
