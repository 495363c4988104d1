#include "tests/support/BirthlessMount.hpp"

#include "tests/support/MountNamespace.hpp"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/loop.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

std::string failed(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// Runs mkfs.ext4 on the image: 128-byte inodes have no room for a creation time.
std::string makeFileSystem(const fs::path& image) {
    const char* program = nullptr;
    for (const char* candidate : {"/usr/sbin/mkfs.ext4", "/sbin/mkfs.ext4"})
        if (::access(candidate, X_OK) == 0) program = candidate;
    if (!program) return "mkfs.ext4 is not installed";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string path = image.string();
    const char* argv[] = {program, "-q", "-F", "-I", "128", "-O", "^has_journal", path.c_str(), nullptr};
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, program, &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return std::string("mkfs.ext4 could not be started: ") + std::strerror(spawned);
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "mkfs.ext4 failed";
    return {};
}

// Mounts the image through a free loop device that goes with the mount.
std::string mountImage(const fs::path& image, const fs::path& at) {
    const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    if (control < 0) return failed("no loop device");
    const int file = ::open(image.c_str(), O_RDWR | O_CLOEXEC);
    std::string why = file < 0 ? failed("the image cannot be opened") : "";
    // Another process may take the free device first.
    for (int attempt = 0; why.empty() && attempt < 20; ++attempt) {
        const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
        if (number < 0) {
            why = failed("no free loop device");
            break;
        }
        const std::string device = "/dev/loop" + std::to_string(number);
        const int loop = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
        if (loop < 0) continue;
        loop_config config{};
        config.fd = static_cast<std::uint32_t>(file);
        config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
        if (::ioctl(loop, LOOP_CONFIGURE, &config) != 0) {
            const bool taken = errno == EBUSY;
            if (!taken) why = failed("the loop device refused the image");
            ::close(loop);
            continue;
        }
        if (::mount(device.c_str(), at.c_str(), "ext4", 0, nullptr) != 0)
            why = failed("the image did not mount");
        ::close(loop);
        break;
    }
    if (file >= 0) ::close(file);
    ::close(control);
    return why;
}

} // namespace

BirthlessMount::BirthlessMount(const fs::path& at) {
    if (::geteuid() != 0) {
        failure_ = "mounting an image needs root";
        return;
    }
    // Outside a namespace of its own, a test that stops midway would leave the mounts to the machine.
    if (!mountnamespace::taken()) {
        failure_ = "the test process has no mount namespace of its own";
        return;
    }
    std::string pattern = (fs::temp_directory_path() / "tidvel-birthless-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        failure_ = failed("no temporary folder");
        return;
    }
    work_ = pattern;
    const fs::path image = work_ / "image";
    {
        const int fd = ::open(image.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        const bool sized = fd >= 0 && ::ftruncate(fd, 32 << 20) == 0;
        if (fd >= 0) ::close(fd);
        if (!sized) {
            failure_ = failed("no image file");
            return;
        }
    }
    if (!(failure_ = makeFileSystem(image)).empty()) return;
    fs::create_directory(work_ / "ext4");
    if (!(failure_ = mountImage(image, work_ / "ext4")).empty()) return;
    layers_ = work_ / "ext4";
    for (const char* layer : {"lower", "upper", "work"})
        fs::create_directory(layers_ / layer);
    const std::string options = "lowerdir=" + (layers_ / "lower").string() +
                                ",upperdir=" + (layers_ / "upper").string() +
                                ",workdir=" + (layers_ / "work").string();
    if (::mount("overlay", at.c_str(), "overlay", 0, options.c_str()) != 0) {
        failure_ = failed("the overlay did not mount");
        return;
    }
    target_ = at;
}

BirthlessMount::~BirthlessMount() {
    if (!target_.empty()) ::umount2(target_.c_str(), MNT_DETACH);
    if (!layers_.empty()) ::umount2(layers_.c_str(), MNT_DETACH);
    std::error_code ignored;
    if (!work_.empty()) fs::remove_all(work_, ignored);
}

void BirthlessMount::passSecondOf(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return;
    while (::time(nullptr) <= st.st_ctim.tv_sec)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}
