/*
 * Forks a child that takes a write lock on the file, answers through a pipe with one byte and then
 * sleeps, so the lock lasts until the destructor kills it.
 */
#include "tests/support/HeldRecordLock.hpp"

#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

HeldRecordLock::HeldRecordLock(const std::filesystem::path& file) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    const std::string path = file.string();
    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(ready[0]);
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0644);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        // F_SETLK does not wait: a lock held elsewhere gives 'n' at once.
        const char answer = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
        if (::write(ready[1], &answer, 1) != 1) ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char answer = 'n';
    if (pid_ > 0 && ::read(ready[0], &answer, 1) == 1) held_ = answer == 'y';
    ::close(ready[0]);
}

HeldRecordLock::~HeldRecordLock() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}
