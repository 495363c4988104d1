/*
 * Answers sysctl-style queries from files under /proc and /sys. The lookups by name and by MIB
 * find a value and hand it to answer(), which applies the buffer rules in one place; the boot time
 * asked for by name is routed through the MIB lookup. For a process's CPU type, a caller first
 * gets a two-number MIB from nameToMib(), appends the process id and passes all three to byMib().
 * uname() stands apart and fills a struct directly. Failures return -1 with errno set, except that
 * a process without a record gives success with length 0.
 */
#include "platform/host/Sysctl.hpp"

#include "platform/host/HostFiles.hpp"

#include <cerrno>
#include <cstring>
#include <optional>
#include <sstream>
#include <sys/utsname.h>

namespace {

// Our own numbering for the one name that is reached through its MIB.
constexpr int CTL_SYSCTL_OURS = 0;
constexpr int SYSCTL_PROC_CPUTYPE = 103;

// Implements the two-step protocol: a call with no buffer reports the size, and a second call with
// a buffer of that size receives the value. *oldlenp is the room on entry and the bytes written on
// success.
int answer(const void* value, std::size_t size, void* oldp, std::size_t* oldlenp) {
    if (!oldlenp) {
        errno = EINVAL;
        return -1;
    }
    if (!oldp) {
        *oldlenp = size;
        return 0;
    }
    // A short buffer gets as much as fits. With room for 8 of 16 bytes, the first 8 are copied,
    // *oldlenp stays 8 and the call fails with ENOMEM.
    if (*oldlenp < size) {
        std::memcpy(oldp, value, *oldlenp);
        errno = ENOMEM;
        return -1;
    }
    std::memcpy(oldp, value, size);
    *oldlenp = size;
    return 0;
}

int answerString(const std::string& text, void* oldp, std::size_t* oldlenp) {
    // The ending 0 byte counts towards the size, so "x86_64" needs 7 bytes.
    return answer(text.c_str(), text.size() + 1, oldp, oldlenp);
}

int missing() {
    errno = ENOENT;
    return -1;
}

std::optional<std::string> machine(const std::string& root) {
    if (auto arch = HostFiles::readLine(HostFiles::at(root, "/proc/sys/kernel/arch")); arch && !arch->empty())
        return arch;
    // Kernels before 6.1 publish no arch file; the running machine still knows its class.
    if (root.empty()) {
        struct utsname names {};
        if (::uname(&names) == 0) return std::string(names.machine);
    }
    return std::nullopt;
}

std::optional<timeval> bootTime(const std::string& root) {
    auto stat = HostFiles::read(HostFiles::at(root, "/proc/stat"));
    if (!stat) return std::nullopt;
    std::istringstream lines(*stat);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("btime ", 0) != 0) continue;
        auto seconds = HostFiles::parseInteger(std::string_view(line).substr(6));
        if (!seconds) return std::nullopt;
        // The kernel gives whole seconds, so the microseconds stay 0.
        timeval tv{};
        tv.tv_sec = static_cast<time_t>(*seconds);
        return tv;
    }
    return std::nullopt;
}

// Maps the state letter of /proc to the p_stat values. Uninterruptible and idle tasks count as
// sleeping, dead ones as zombies, and an unknown letter becomes SIDL.
std::int8_t stateOf(char state) {
    switch (state) {
    case 'R':
        return SRUN;
    case 'S':
    case 'D':
    case 'I':
    case 'W':
        return SSLEEP;
    case 'T':
    case 't':
        return SSTOP;
    case 'Z':
    case 'X':
    case 'x':
        return SZOMB;
    default:
        return SIDL;
    }
}

// Combines two files, stat for name, state and parentage and status for the user. If either is
// unreadable or malformed there is no record at all, so callers never see one half filled.
std::optional<kinfo_proc> processRecord(const std::string& root, std::int64_t pid) {
    std::string folder = HostFiles::at(root, "/proc/" + std::to_string(pid));
    auto stat = HostFiles::read(folder + "/stat");
    auto status = HostFiles::read(folder + "/status");
    if (!stat || !status) return std::nullopt;
    // "pid (comm) state ppid pgrp ...": the name may itself hold blanks and parentheses, so it
    // ends at the last ')'.
    std::size_t open = stat->find('(');
    // In "12 (a) b) S 1 12" the first '(' is at 3 and the last ')' at 8, giving the name "a) b".
    // Stopping at the first ')' would shift every later field.
    std::size_t close = stat->rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
    kinfo_proc record;
    std::string comm = stat->substr(open + 1, close - open - 1);
    // The field has MAXCOMLEN + 1 zeroed bytes and at most MAXCOMLEN are copied, so the name stays
    // ended by a 0 byte.
    std::memcpy(record.kp_proc.p_comm, comm.data(), std::min(comm.size(), MAXCOMLEN));
    std::istringstream rest(stat->substr(close + 1));
    char state = 0;
    std::int64_t ppid = 0, pgrp = 0;
    if (!(rest >> state >> ppid >> pgrp)) return std::nullopt;
    record.kp_proc.p_stat = stateOf(state);
    record.kp_eproc.e_ppid = static_cast<std::int32_t>(ppid);
    record.kp_eproc.e_pgid = static_cast<std::int32_t>(pgrp);
    // "Uid:	real	effective	saved	fs": the credentials in force are the effective ones.
    std::size_t uidAt = status->find("\nUid:");
    if (uidAt == std::string::npos) return std::nullopt;
    // The text starts after the five characters of "\nUid:", and the search for the line's end
    // starts one past the leading break so that it does not find that break again.
    std::istringstream uids(status->substr(uidAt + 5, status->find('\n', uidAt + 1) - uidAt - 5));
    std::uint64_t real = 0, effective = 0;
    if (!(uids >> real >> effective)) return std::nullopt;
    record.kp_eproc.e_ucred.cr_uid = static_cast<std::uint32_t>(effective);
    return record;
}

// The CPU type of an executable, from the machine field of its ELF header.
std::optional<cpu_type_t> cpuTypeOf(const std::string& root, std::int64_t pid) {
    // The machine field occupies bytes 18 and 19 of the header, so 20 bytes are enough.
    auto header = HostFiles::readPrefix(HostFiles::at(root, "/proc/" + std::to_string(pid) + "/exe"), 20);
    // The literal is split because 'E' is a hex digit and would otherwise be read as part of the
    // "\x7f" escape.
    if (!header || header->size() < 20 ||
        header->compare(0, 4,
                        "\x7f"
                        "ELF") != 0)
        return std::nullopt;
    const auto* bytes = reinterpret_cast<const unsigned char*>(header->data());
    // Byte 5 of an ELF header gives the byte order, 1 for little-endian. The bytes 62, 0 then read
    // as 62 | 0 << 8 = 62, x86-64; a big-endian file holds them the other way round.
    bool little = bytes[5] == 1;
    unsigned machine = little ? bytes[18] | bytes[19] << 8 : bytes[19] | bytes[18] << 8;
    switch (machine) {
    case 3:
        return 7; // i386
    case 62:
        return 7 | CPU_ARCH_ABI64; // x86-64
    case 40:
        return 12; // ARM
    case 183:
        return 12 | CPU_ARCH_ABI64; // AArch64
    case 20:
        return 18; // PowerPC
    case 21:
        return 18 | CPU_ARCH_ABI64; // PowerPC 64
    default:
        return std::nullopt;
    }
}

void copyName(char (&field)[256], const std::string& value) {
    // One byte is kept back for the ending 0, so a longer value is cut to 255 bytes.
    std::size_t n = std::min(value.size(), sizeof field - 1);
    std::memcpy(field, value.data(), n);
    field[n] = '\0';
}

} // namespace

int Sysctl::byName(const std::string& root, const char* name, void* oldp, std::size_t* oldlenp) {
    // A null pointer cannot become a string_view, so it is replaced by a key that matches nothing
    // and ends in missing().
    std::string_view key(name ? name : "");
    if (key == "hw.model") {
        auto model = HostFiles::readLine(HostFiles::at(root, "/sys/class/dmi/id/product_name"));
        if (!model || model->empty()) return missing();
        return answerString(*model, oldp, oldlenp);
    }
    if (key == "hw.machine") {
        auto value = machine(root);
        if (!value) return missing();
        return answerString(*value, oldp, oldlenp);
    }
    if (key == "kern.boottime") {
        int mib[] = {CTL_KERN, KERN_BOOTTIME};
        return byMib(root, mib, 2, oldp, oldlenp);
    }
    return missing();
}

int Sysctl::byMib(const std::string& root, const int* name, unsigned namelen, void* oldp,
                  std::size_t* oldlenp) {
    if (!name) return missing();
    // The length is tested before any element is read, so a short MIB is not read past its end.
    if (namelen == 2 && name[0] == CTL_KERN && name[1] == KERN_BOOTTIME) {
        auto tv = bootTime(root);
        if (!tv) return missing();
        return answer(&*tv, sizeof *tv, oldp, oldlenp);
    }
    if (namelen == 4 && name[0] == CTL_KERN && name[1] == KERN_PROC && name[2] == KERN_PROC_PID) {
        auto record = processRecord(root, name[3]);
        if (!record) {
            // A process that is gone yields no record, as on the platform.
            if (oldlenp) *oldlenp = 0;
            return 0;
        }
        return answer(&*record, sizeof *record, oldp, oldlenp);
    }
    // The first two numbers come from nameToMib() and the third is the process id the caller
    // appended.
    if (namelen == 3 && name[0] == CTL_SYSCTL_OURS && name[1] == SYSCTL_PROC_CPUTYPE) {
        auto type = cpuTypeOf(root, name[2]);
        if (!type) return missing();
        return answer(&*type, sizeof *type, oldp, oldlenp);
    }
    return missing();
}

int Sysctl::nameToMib(const char* name, int* mibp, std::size_t* sizep) {
    if (!name || !mibp || !sizep) {
        errno = EINVAL;
        return -1;
    }
    // Only this name has a MIB here; the names byName() knows are answered there and give ENOENT
    // from this call.
    if (std::string_view(name) != "sysctl.proc_cputype") return missing();
    // The room is counted in ints, not in bytes.
    if (*sizep < 2) {
        errno = ENOMEM;
        return -1;
    }
    mibp[0] = CTL_SYSCTL_OURS;
    mibp[1] = SYSCTL_PROC_CPUTYPE;
    *sizep = 2;
    return 0;
}

int Sysctl::uname(const std::string& root, host_utsname& names) {
    auto kernel = [&](const char* file) {
        return HostFiles::readLine(HostFiles::at(root, std::string("/proc/sys/kernel/") + file));
    };
    auto sysname = kernel("ostype");
    auto nodename = kernel("hostname");
    auto release = kernel("osrelease");
    auto version = kernel("version");
    auto arch = machine(root);
    // All five values are read before the first copy, so a failure leaves the caller's struct
    // untouched.
    if (!sysname || !nodename || !release || !version || !arch) {
        errno = ENOENT;
        return -1;
    }
    copyName(names.sysname, *sysname);
    copyName(names.nodename, *nodename);
    copyName(names.release, *release);
    copyName(names.version, *version);
    copyName(names.machine, *arch);
    return 0;
}
