#pragma once
// The processor sets of the host and the tasks they hold, read from proc/ under a host root. The
// host has one processor set; its tasks are the processes of proc/, in ascending process id.

#include "platform/host/KernReturn.hpp"

#include <cstdint>
#include <string>
#include <vector>

using processor_set_name_t = std::uint32_t;
using processor_set_t = std::uint32_t;
using task_t = std::int64_t;

class MachTasks {
public:
    // host_processor_sets: KERN_FAILURE when proc/ cannot be read.
    static kern_return_t processorSets(const std::string& root, std::vector<processor_set_name_t>& sets);
    // host_processor_set_priv: the control port of a set named by processorSets().
    static kern_return_t processorSetPriv(const std::string& root, processor_set_name_t name,
                                          processor_set_t& set);
    // processor_set_tasks: the tasks of the set as the kernel lists them now.
    static kern_return_t processorSetTasks(const std::string& root, processor_set_t set,
                                           std::vector<task_t>& tasks);
    // pid_for_task.
    static kern_return_t pidForTask(task_t task, int& pid);
};
