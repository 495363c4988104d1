#pragma once
// The usage half of the reporting kit: each custom event becomes one JSON line appended to a file
// in the application's data folder. Nothing is ever sent anywhere.

#include <map>
#include <mutex>
#include <string>

class UsageLog {
public:
    using Attributes = std::map<std::string, std::string>;

    explicit UsageLog(std::string path);

    // One line {"time":<seconds since 1970>,"name":...,"attributes":{...}}, written with a single
    // append so lines from several threads or processes never interleave. Safe from any thread.
    // Returns false when the line could not be written.
    bool append(const std::string& name, const Attributes& attributes) const;

    const std::string& path() const { return path_; }

    // The JSON text of one event line, without the newline.
    static std::string line(double time, const std::string& name, const Attributes& attributes);

private:
    std::string path_;
    mutable std::mutex mutex_;
};
