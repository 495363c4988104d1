#pragma once
// Console logging shared by the three programs: one plain line on standard output per call,
// "<file part><method>[<line>]:<message>", where the position is the caller's.

#include <charconv>
#include <source_location>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

enum class LogType { info, debug, error, fault };

class LogUtil {
public:
    template <class T>
    static void log(const T& message, std::string fileName = std::source_location::current().file_name(),
                    std::string methodName = methodNameOf(std::source_location::current().function_name()),
                    int lineNumber = static_cast<int>(std::source_location::current().line())) {
        write(describe(message), fileName, methodName, lineNumber);
    }

    template <class T>
    static void debug(const T& message, std::string fileName = std::source_location::current().file_name(),
                      std::string methodName = methodNameOf(std::source_location::current().function_name()),
                      int lineNumber = static_cast<int>(std::source_location::current().line())) {
        log(message, fileName, methodName, lineNumber);
    }

    template <class T>
    static void info(const T& message, std::string fileName = std::source_location::current().file_name(),
                     std::string methodName = methodNameOf(std::source_location::current().function_name()),
                     int lineNumber = static_cast<int>(std::source_location::current().line())) {
        log(message, fileName, methodName, lineNumber);
    }

    // Writes the message unchanged through debug() or info(); dso and the format arguments are
    // ignored.
    template <class... Args>
    static void os_log(const char* message, const void* dso = nullptr, LogType type = LogType::debug,
                       Args&&...) {
        osLogLine(message, dso, type);
    }

    // One plain line on standard output, as given; one write per line, so lines written by several
    // threads do not mix.
    static void consoleLine(std::string_view text);

    // The line log() writes, without the newline.
    static std::string line(const std::string& message, const std::string& fileName,
                            const std::string& methodName, int lineNumber);
    // The bare "name()" a line shows for a compiler's "Ret Type::name(args) const" and the like.
    static std::string methodNameOf(const char* prettyFunction);

private:
    static void write(const std::string& message, const std::string& fileName, const std::string& methodName,
                      int lineNumber);
    static void osLogLine(const char* message, const void* dso, LogType type);

    template <class T> static std::string describe(const T& value) {
        if constexpr (std::is_same_v<T, bool>) {
            return value ? "true" : "false";
        } else if constexpr (std::is_pointer_v<T> && std::is_convertible_v<const T&, std::string>) {
            return value ? std::string(value) : std::string("(null)");
        } else if constexpr (std::is_convertible_v<const T&, std::string>) {
            return std::string(value);
        } else if constexpr (std::is_floating_point_v<T>) {
            // The shortest text that reads back as the same number, not the stream's six digits.
            char text[64];
            auto end = std::to_chars(text, text + sizeof text, value).ptr;
            return std::string(text, end);
        } else {
            std::ostringstream out;
            out << value;
            return out.str();
        }
    }
};
