#include "app/LogUtil.hpp"

#include <cctype>
#include <cstdio>
#include <string_view>

namespace {
// The extension of this program's source files; its letters are taken out of the file part.
constexpr std::string_view kSourceExtension = "cpp";

std::string filePart(const std::string& fileName) {
    std::string part = fileName;
    if (auto slash = part.find_last_of('/'); slash != std::string::npos) part = part.substr(slash + 1);
    // One pass from left to right: letters brought together by a removal stay.
    for (auto at = part.find(kSourceExtension); at != std::string::npos; at = part.find(kSourceExtension, at))
        part.erase(at, kSourceExtension.size());
    return part;
}
} // namespace

std::string LogUtil::line(const std::string& message, const std::string& fileName,
                          const std::string& methodName, int lineNumber) {
    return filePart(fileName) + methodName + "[" + std::to_string(lineNumber) + "]:" + message;
}

void LogUtil::write(const std::string& message, const std::string& fileName, const std::string& methodName,
                    int lineNumber) {
    consoleLine(line(message, fileName, methodName, lineNumber));
}

void LogUtil::consoleLine(std::string_view text) {
    std::string line(text);
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

std::string LogUtil::methodNameOf(const char* prettyFunction) {
    std::string_view sig = prettyFunction ? prettyFunction : "";
    // The parameter list is the first "(" outside template brackets, so a return type such as
    // std::function<void(bool)> does not end the name early; an operator's own symbols are skipped.
    std::size_t open = std::string_view::npos;
    int angles = 0;
    for (std::size_t i = 0; i < sig.size() && open == std::string_view::npos; ++i) {
        if (sig.compare(i, 8, "operator") == 0 &&
            (i == 0 || !std::isalnum(static_cast<unsigned char>(sig[i - 1])))) {
            i += 8;
            if (sig.compare(i, 2, "()") == 0)
                ++i;
            else
                while (i < sig.size() &&
                       std::string_view("<>=!+-*/%^&|~[],").find(sig[i]) != std::string_view::npos)
                    ++i;
            --i;
            continue;
        }
        if (sig[i] == '<')
            ++angles;
        else if (sig[i] == '>' && angles > 0)
            --angles;
        else if (sig[i] == '(' && angles == 0)
            open = i;
    }
    std::string_view head = sig.substr(0, open);
    // Then the return type and the qualifying scopes.
    if (auto space = head.find_last_of(' '); space != std::string_view::npos) head = head.substr(space + 1);
    if (auto scope = head.rfind("::"); scope != std::string_view::npos) head = head.substr(scope + 2);
    return std::string(head) + "()";
}

void LogUtil::osLogLine(const char* message, const void*, LogType type) {
    const std::string text = message ? message : "";
    switch (type) {
    case LogType::info:
        info(text, __FILE__, "os_log(_:dso:type:_:)", __LINE__);
        break;
    case LogType::debug:
        debug(text, __FILE__, "os_log(_:dso:type:_:)", __LINE__);
        break;
    case LogType::error:
    case LogType::fault:
        debug(text, __FILE__, "os_log(_:dso:type:_:)", __LINE__);
        break;
    }
}
