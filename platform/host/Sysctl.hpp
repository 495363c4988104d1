#pragma once
// The sysctl values the system reads, answered from the kernel's files under a host root:
//   "hw.model"       the machine's model identifier (the DMI product name)
//   "hw.machine"     the hardware class ("x86_64")
//   "kern.boottime"  a timeval of the moment the host started (btime of proc/stat)
//   CTL_KERN, KERN_BOOTTIME                    the same boot time
//   CTL_KERN, KERN_PROC, KERN_PROC_PID, pid    the kinfo_proc record of one process
//   "sysctl.proc_cputype" (by its MIB), pid    the CPU type of one process's executable
// Calls follow the platform's shape: with no buffer the size of the value is returned in *oldlenp;
// with one, up to *oldlenp bytes are filled. They answer 0, or -1 with errno set (ENOENT for a
// value this host does not have, ENOMEM for a buffer that is too small).

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/time.h>

constexpr int CTL_KERN = 1;
constexpr int KERN_PROC = 14;
constexpr int KERN_PROC_PID = 1;
constexpr int KERN_BOOTTIME = 21;
constexpr unsigned CTL_MAXNAME = 12;

using cpu_type_t = std::int32_t;
constexpr cpu_type_t CPU_ARCH_ABI64 = 0x01000000;

// Process states as the kernel reports them in p_stat.
enum : std::int8_t { SIDL = 1, SRUN = 2, SSLEEP = 3, SSTOP = 4, SZOMB = 5 };

constexpr std::size_t MAXCOMLEN = 16;

// The parts of the process record the system reads.
struct kinfo_proc {
    struct {
        char p_comm[MAXCOMLEN + 1] = {};
        std::int8_t p_stat = 0;
    } kp_proc;
    struct {
        std::int32_t e_ppid = 0;
        std::int32_t e_pgid = 0;
        struct {
            std::uint32_t cr_uid = 0;
        } e_ucred;
    } kp_eproc;
};

// The five names uname() gives, each at most 255 bytes and ended by a 0 byte.
struct host_utsname {
    char sysname[256] = {};
    char nodename[256] = {};
    char release[256] = {};
    char version[256] = {};
    char machine[256] = {};
};

class Sysctl {
public:
    static int byName(const std::string& root, const char* name, void* oldp, std::size_t* oldlenp);
    static int byMib(const std::string& root, const int* name, unsigned namelen, void* oldp,
                     std::size_t* oldlenp);
    // The MIB of a name for byMib(); *sizep holds the room in mibp and receives the MIB's length.
    static int nameToMib(const char* name, int* mibp, std::size_t* sizep);
    // 0 with every name filled, or -1 when the kernel does not say one of them.
    static int uname(const std::string& root, host_utsname& names);
};
