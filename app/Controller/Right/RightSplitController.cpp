#include "app/Controller/Right/RightSplitController.hpp"

#include <array>

namespace {

struct ModuleName {
    const char* name;
    int position;
};

// The order of the screens in the pane containers and of the name tests.
constexpr std::array<ModuleName, 10> kModules{{
    {"System Status", 0},
    {"Junk File", 2},
    {"Clutter", 3},
    {"LargeAndOld File", 4},
    {"Duplicate", 6},
    {"Similar", 7},
    {"Uninstall", 8},
    {"Shredder", 9},
    {"Extensions", 10},
    {"Privacy", 11},
}};

std::map<std::string, int> makeTabChildren() {
    std::map<std::string, int> table;
    for (std::size_t k = 0; k < kModules.size(); ++k) {
        table[std::string(kModules[k].name) + " Overview"] = static_cast<int>(2 * k);
        table[std::string(kModules[k].name) + " Detail"] = static_cast<int>(2 * k + 1);
    }
    table["cleanDoneView"] = 20;
    return table;
}

std::map<std::string, int> makeViewStatus() {
    std::map<std::string, int> table;
    for (const auto& m : kModules)
        table[m.name] = 0;
    return table;
}

std::string removeAll(std::string text, const std::string& what) {
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at))
        text.erase(at, what.size());
    return text;
}

} // namespace

std::map<std::string, int> RightSplitController::tabChildrenDict = makeTabChildren();
std::map<std::string, int> RightSplitController::viewStatusDict = makeViewStatus();

std::string RightSplitController::viewNumberConvertViewName(int toNumber) {
    for (const auto& m : kModules)
        if (m.position == toNumber) return m.name;
    return "None";
}

int RightSplitController::viewNameConvertViewNumber(const std::string& toName) {
    for (const auto& m : kModules)
        if (toName == m.name) return m.position;
    return 0;
}

std::pair<int, std::string>
RightSplitController::stringDeleteOverviewOrDetail(const std::string& toName) const {
    if (toName.find("Overview") != std::string::npos) return {0, removeAll(toName, " Overview")};
    return {1, removeAll(toName, " Detail")};
}

void RightSplitController::viewStatusChangeStatus(const std::string& toName) {
    const auto [status, module] = stringDeleteOverviewOrDetail(toName);
    viewStatusDict[module] = status;
}
