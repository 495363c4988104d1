/*
 * Walks from processor sets to process ids: processorSets gives a set's name, processorSetPriv
 * trades the name for the set, processorSetTasks lists its tasks, and pidForTask turns a task into
 * a pid.
 */
#include "platform/host/MachTasks.hpp"

#include "platform/host/HostFiles.hpp"

#include <unistd.h>

namespace {
// Name and set have different values, so passing a name where the set is expected is refused.
constexpr processor_set_name_t defaultSetName = 1;
constexpr processor_set_t defaultSet = 2;
} // namespace

kern_return_t MachTasks::processorSets(const std::string& root, std::vector<processor_set_name_t>& sets) {
    if (::access(HostFiles::at(root, "/proc").c_str(), R_OK | X_OK) != 0) return KERN_FAILURE;
    sets = {defaultSetName};
    return KERN_SUCCESS;
}

kern_return_t MachTasks::processorSetPriv(const std::string&, processor_set_name_t name,
                                          processor_set_t& set) {
    if (name != defaultSetName) return KERN_INVALID_ARGUMENT;
    set = defaultSet;
    return KERN_SUCCESS;
}

kern_return_t MachTasks::processorSetTasks(const std::string& root, processor_set_t set,
                                           std::vector<task_t>& tasks) {
    if (set != defaultSet) return KERN_INVALID_ARGUMENT;
    auto pids = HostFiles::numericEntries(HostFiles::at(root, "/proc"));
    if (!pids) return KERN_FAILURE;
    // A task is simply its pid, and the list keeps the ascending order of numericEntries.
    tasks.assign(pids->begin(), pids->end());
    return KERN_SUCCESS;
}

kern_return_t MachTasks::pidForTask(task_t task, int& pid) {
    // Only the range of a positive int is checked; the process may have ended since it was listed.
    if (task <= 0 || task > 0x7fffffff) return KERN_FAILURE;
    pid = static_cast<int>(task);
    return KERN_SUCCESS;
}
