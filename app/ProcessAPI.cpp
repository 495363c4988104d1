/*
 * Builds the process list by going from processor sets to their tasks, from each task to its pid,
 * and from the pid to its kernel record through sysctl. A set that fails is logged and skipped,
 * while failing to get the sets at all gives an empty list. The CPU type comes from a second
 * sysctl query for each listed process.
 */
#include "app/ProcessAPI.hpp"

#include "platform/host/HostRoot.hpp"
#include "platform/host/HostString.hpp"
#include "platform/host/MachTasks.hpp"
#include "platform/host/Sysctl.hpp"

#include <cstdio>

namespace {
void line(const char* text) {
    std::printf("ERROR - %s:%s\n", __FILE__, text);
    std::fflush(stdout);
}
} // namespace

std::vector<ProcessAPI::ProcessInfo> ProcessAPI::list() {
    const std::string root = HostRoot::path();
    std::vector<ProcessInfo> result;
    std::vector<processor_set_name_t> sets;
    if (kern_return_t status = MachTasks::processorSets(root, sets); status != KERN_SUCCESS) {
        std::string text = "list() - Need root - kern_return_t: " + std::to_string(status);
        line(text.c_str());
        return result;
    }
    for (std::size_t i = 0; i < sets.size(); ++i) {
        processor_set_t set = 0;
        if (kern_return_t status = MachTasks::processorSetPriv(root, sets[i], set); status != KERN_SUCCESS) {
            std::string text =
                "list() - CPU set " + std::to_string(i) + " - kern_return_t: " + std::to_string(status);
            line(text.c_str());
            continue;
        }
        std::vector<task_t> tasks;
        if (kern_return_t status = MachTasks::processorSetTasks(root, set, tasks); status != KERN_SUCCESS) {
            std::string text = "list() - failed to  get tasks - kern_return_t: " + std::to_string(status);
            line(text.c_str());
            continue;
        }
        for (task_t task : tasks) {
            // Starts at 0 so that a lookup that leaves it untouched is dropped by the check below.
            int pid = 0;
            MachTasks::pidForTask(task, pid);
            kinfo_proc info{};
            // Goes in as the buffer's capacity and comes back as the bytes written, so 0 means no
            // record was found.
            std::size_t size = sizeof info;
            int mib[4] = {CTL_KERN, KERN_PROC, KERN_PROC_PID, pid};
            Sysctl::byMib(root, mib, 4, &info, &size);
            // A process that ended while the walk was under way has no record left to describe
            // it; it is not listed as process 0.
            if (pid == 0 || size == 0) continue;
            result.emplace_back(pid, info.kp_eproc.e_ppid, info.kp_eproc.e_pgid,
                                static_cast<std::int64_t>(info.kp_eproc.e_ucred.cr_uid),
                                HostString::fromField(info.kp_proc.p_comm, MAXCOMLEN + 1), arch(pid),
                                info.kp_proc.p_stat);
        }
    }
    return result;
}

// Either failure gives CPU_TYPE_ANY, so list() still records the process, only without a known CPU
// type.
std::int32_t ProcessAPI::arch(std::int32_t pid) {
    const std::string root = HostRoot::path();
    int mib[CTL_MAXNAME] = {};
    // Counted in array elements, not bytes; the call replaces it with the number of components the
    // name resolved to.
    std::size_t length = CTL_MAXNAME;
    if (int status = Sysctl::nameToMib("sysctl.proc_cputype", mib, &length); status != 0) {
        std::printf("ERROR - %s:arch(pid:):%d - %d\n", __FILE__, __LINE__, status);
        std::fflush(stdout);
        return CPU_TYPE_ANY;
    }
    // The pid follows the resolved name as one more component: with length 2 it goes into mib[2],
    // and 3 components are passed below.
    mib[length] = pid;
    cpu_type_t type = CPU_TYPE_ANY;
    std::size_t size = sizeof type;
    if (int status = Sysctl::byMib(root, mib, static_cast<unsigned>(length + 1), &type, &size); status != 0) {
        std::printf("ERROR - %s:arch(pid:):%d - %d\n", __FILE__, __LINE__, status);
        std::fflush(stdout);
        return CPU_TYPE_ANY;
    }
    return type;
}
