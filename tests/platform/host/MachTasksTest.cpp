/*
 * Walks from the processor set names to a set, its tasks and their process ids, with numbered
 * /proc folders standing for processes. A name from processorSets is needed to get the set, and
 * the set to list its tasks.
 */
#include "platform/host/MachTasks.hpp"

#include "tests/platform/host/HostFixture.hpp"

#include <gtest/gtest.h>

TEST(MachTasksTest, OneSetHoldsTheProcessesInIdOrder) {
    HostFixture host;
    // Created out of order, with two names that are not numbers and must not appear as tasks.
    for (const char* entry : {"/proc/300", "/proc/1", "/proc/22", "/proc/self", "/proc/sys"})
        host.folder(entry);
    std::vector<processor_set_name_t> sets;
    ASSERT_EQ(MachTasks::processorSets(host.root(), sets), KERN_SUCCESS);
    ASSERT_EQ(sets.size(), 1u);
    processor_set_t set = 0;
    ASSERT_EQ(MachTasks::processorSetPriv(host.root(), sets[0], set), KERN_SUCCESS);
    std::vector<task_t> tasks;
    ASSERT_EQ(MachTasks::processorSetTasks(host.root(), set, tasks), KERN_SUCCESS);
    EXPECT_EQ(tasks, (std::vector<task_t>{1, 22, 300}));
    int pid = 0;
    EXPECT_EQ(MachTasks::pidForTask(tasks[2], pid), KERN_SUCCESS);
    EXPECT_EQ(pid, 300);
}

TEST(MachTasksTest, NoProcFolderMeansNoSets) {
    HostFixture host;
    std::vector<processor_set_name_t> sets;
    EXPECT_NE(MachTasks::processorSets(host.root(), sets), KERN_SUCCESS);
    EXPECT_TRUE(sets.empty());
    processor_set_t set = 0;
    // No set was listed, so 77 names nothing.
    EXPECT_NE(MachTasks::processorSetPriv(host.root(), 77, set), KERN_SUCCESS);
    int pid = 0;
    EXPECT_NE(MachTasks::pidForTask(0, pid), KERN_SUCCESS);
}
