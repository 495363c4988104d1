/*
 * Writes a crash report from inside a signal handler, then hands the signal back to whatever
 * handled it before. install() prepares the folder name, the alternate stack and the unwinder in
 * static storage, and onFatalSignal() works from these with fixed buffers and plain writes.
 * gPrevious is matched to kSignals by index, and both uninstall() and restoreAndReraise() rely on
 * that order. gHandling is set by the first crash and never cleared, so one process writes at most
 * one report.
 */
#include "platform/reporting/CrashHandler.hpp"

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace {

constexpr std::array kSignals{SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

// Everything the handler touches is prepared beforehand: it may only call async-signal-safe code.
char gFolder[4096];
std::array<struct sigaction, kSignals.size()> gPrevious{};
std::atomic<bool> gInstalled{false};
std::atomic<bool> gHandling{false};
char gAltStack[64 * 1024];

// Continues after a partial write and gives up silently on an error, since a handler has nowhere
// to report it.
void put(int fd, const char* text) {
    std::size_t len = std::strlen(text);
    while (len > 0) {
        const ssize_t n = ::write(fd, text, len);
        if (n <= 0) return;
        text += n;
        len -= static_cast<std::size_t>(n);
    }
}

// Unsigned to text without the C library's formatting, which is not safe in a handler.
void putNumber(int fd, unsigned long long value, int base = 10) {
    // Digits come out lowest first and are copied in reverse: 255 in base 16 yields f, f and is
    // written as "0xff". The largest 64-bit value takes 20 decimal digits, well within the buffer.
    char digits[32];
    int i = 0;
    do {
        const unsigned d = static_cast<unsigned>(value % static_cast<unsigned>(base));
        digits[i++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
        value /= static_cast<unsigned>(base);
    } while (value > 0 && i < 31);
    char out[34];
    int j = 0;
    if (base == 16) {
        out[j++] = '0';
        out[j++] = 'x';
    }
    while (i > 0)
        out[j++] = digits[--i];
    out[j] = '\0';
    put(fd, out);
}

const char* signalName(int sig) {
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

// Appends to text that is already null-terminated, as appendText() does, and cuts off whatever
// does not fit while keeping room for the terminator.
void appendNumber(char* buffer, std::size_t size, unsigned long long value) {
    char digits[32];
    int i = 0;
    do {
        digits[i++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && i < 31);
    std::size_t len = std::strlen(buffer);
    while (i > 0 && len + 1 < size)
        buffer[len++] = digits[--i];
    buffer[len] = '\0';
}

void appendText(char* buffer, std::size_t size, const char* text) {
    std::size_t len = std::strlen(buffer);
    while (*text && len + 1 < size)
        buffer[len++] = *text++;
    buffer[len] = '\0';
}

void restoreAndReraise(int sig) {
    // The signal is blocked while its own handler runs, so the raised one is delivered once the
    // handler returns, and then meets the restored action.
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        if (kSignals[i] == sig) ::sigaction(sig, &gPrevious[i], nullptr);
    }
    ::raise(sig);
}

void onFatalSignal(int sig, siginfo_t* info, void*) {
    // A crash while writing the report must not loop.
    if (gHandling.exchange(true)) {
        ::signal(sig, SIG_DFL);
        ::raise(sig);
        return;
    }
    // The 64 extra bytes hold the rest of the name: "/crash-", two numbers of at most 20 digits,
    // "-" and ".log" come to 52.
    char path[sizeof gFolder + 64] = {};
    appendText(path, sizeof path, gFolder);
    appendText(path, sizeof path, "/crash-");
    appendNumber(path, sizeof path, static_cast<unsigned long long>(::time(nullptr)));
    appendText(path, sizeof path, "-");
    appendNumber(path, sizeof path, static_cast<unsigned long long>(::getpid()));
    appendText(path, sizeof path, ".log");

    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        put(fd, "Crash report\nsignal: ");
        putNumber(fd, static_cast<unsigned long long>(sig));
        put(fd, " (");
        put(fd, signalName(sig));
        put(fd, ")\npid: ");
        putNumber(fd, static_cast<unsigned long long>(::getpid()));
        put(fd, "\ntime: ");
        putNumber(fd, static_cast<unsigned long long>(::time(nullptr)));
        if (info) {
            put(fd, "\ncode: ");
            // Going through unsigned keeps a negative code to 32 bits: -6 is printed as
            // 4294967290.
            putNumber(fd, static_cast<unsigned long long>(static_cast<unsigned>(info->si_code)));
            put(fd, "\naddress: ");
            putNumber(fd, reinterpret_cast<unsigned long long>(info->si_addr), 16);
        }
        put(fd, "\nbacktrace:\n");
        void* frames[128];
        const int count = ::backtrace(frames, 128);
        ::backtrace_symbols_fd(frames, count, fd);
        ::fsync(fd);
        ::close(fd);
    }
    restoreAndReraise(sig);
}

} // namespace

bool CrashHandler::install(const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder, ec)) return false;
    // The longest folder accepted is 4095 bytes, which leaves one for the terminating null.
    if (folder.size() >= sizeof gFolder) return false;
    std::memcpy(gFolder, folder.c_str(), folder.size() + 1);
    // A repeated call stops here with only the folder changed. Installing again would store our
    // own handler in gPrevious, and the re-raised signal would come back to it.
    if (gInstalled.load()) return true;

    // backtrace() loads its unwinder on first use, which allocates: do that now, not in the handler.
    void* warm[4];
    ::backtrace(warm, 4);

    // A stack overflow leaves no stack for the handler; give it one of its own.
    stack_t stack{};
    stack.ss_sp = gAltStack;
    stack.ss_size = sizeof gAltStack;
    ::sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    // SA_ONSTACK is what makes the handler use the stack set above; SA_SIGINFO supplies the code
    // and address for the report.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &action, &gPrevious[i]);
    gInstalled = true;
    return true;
}

void CrashHandler::uninstall() {
    // The exchange lets only one caller restore the handlers, and makes a call without a prior
    // install() harmless.
    if (!gInstalled.exchange(false)) return;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &gPrevious[i], nullptr);
}

bool CrashHandler::isInstalled() {
    return gInstalled.load();
}
