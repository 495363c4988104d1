#pragma once
// Every task the host's processor sets hold, one record per task: ids, user, command name, CPU type
// and run state. Failures are console lines and fewer records, never an error to the caller.

#include <cstdint>
#include <string>
#include <vector>

// The CPU-type codes the kernel reports; a record carries its code as read.
constexpr std::int32_t CPU_TYPE_ANY = -1;
constexpr std::int32_t CPU_TYPE_X86 = 7;
constexpr std::int32_t CPU_TYPE_I386 = CPU_TYPE_X86;
constexpr std::int32_t CPU_TYPE_X86_64 = CPU_TYPE_X86 | 0x01000000;
constexpr std::int32_t CPU_TYPE_ARM = 12;
constexpr std::int32_t CPU_TYPE_ARM64 = CPU_TYPE_ARM | 0x01000000;
constexpr std::int32_t CPU_TYPE_POWERPC = 18;
constexpr std::int32_t CPU_TYPE_POWERPC64 = CPU_TYPE_POWERPC | 0x01000000;

class ProcessAPI {
public:
    // Nested so that it cannot meet the platform's own process-information type.
    class ProcessInfo {
    public:
        ProcessInfo(std::int64_t pid, std::int64_t ppid, std::int64_t pgid, std::int64_t uid,
                    std::string command, std::int32_t arch, std::int32_t status)
            : pid_(pid), ppid_(ppid), pgid_(pgid), uid_(uid), command_(std::move(command)), arch_(arch),
              status_(status) {}

        std::int64_t pid() const { return pid_; }
        std::int64_t ppid() const { return ppid_; }
        std::int64_t pgid() const { return pgid_; }
        std::int64_t uid() const { return uid_; }
        const std::string& command() const { return command_; }
        std::int32_t arch() const { return arch_; }
        std::int32_t status() const { return status_; }
        void setStatus(std::int32_t status) { status_ = status; }

    private:
        std::int64_t pid_, ppid_, pgid_, uid_;
        std::string command_;
        std::int32_t arch_;
        std::int32_t status_;
    };

    // Blocks while it walks; any thread.
    static std::vector<ProcessInfo> list();

private:
    static std::int32_t arch(std::int32_t pid);
};
