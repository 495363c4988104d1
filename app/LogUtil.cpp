#include "app/LogUtil.hpp"

#include <cstdio>
#include <string_view>

namespace {
// The extension of this program's source files; its letters are taken out of the file part.
constexpr std::string_view kSourceExtension = "cpp";

std::string filePart(const std::string& fileName) {
    std::string part = fileName;
    if (auto slash = part.find_last_of('/'); slash != std::string::npos) part = part.substr(slash + 1);
    for (auto at = part.find(kSourceExtension); at != std::string::npos; at = part.find(kSourceExtension))
        part.erase(at, kSourceExtension.size());
    return part;
}
} // namespace

std::string LogUtil::line(const std::string& message, const std::string& fileName, const std::string& methodName,
                          int lineNumber) {
    return filePart(fileName) + methodName + "[" + std::to_string(lineNumber) + "]:" + message;
}

void LogUtil::write(const std::string& message, const std::string& fileName, const std::string& methodName,
                    int lineNumber) {
    std::string text = line(message, fileName, methodName, lineNumber);
    text.push_back('\n');
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

std::string LogUtil::methodNameOf(const char* prettyFunction) {
    std::string_view sig = prettyFunction ? prettyFunction : "";
    // Cut the parameter list, then the return type and the qualifying scopes.
    auto open = sig.find('(');
    std::string_view head = sig.substr(0, open);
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
