/*
 * Stacks three things to get a file system without creation times: an image file in a scratch
 * folder, an ext4 mounted from it through a loop device, and an overlay over the caller's folder.
 * The constructor goes through them in that order and stops at the first step that gives a reason
 * for failing. Each mount is handed to its member as soon as it stands, so a later failure still
 * takes down the earlier ones.
 */
#include "tests/support/BirthlessMount.hpp"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Reads errno, so it has to be called before another call can change it.
std::string failed(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// Runs mkfs.ext4 on the image: 128-byte inodes have no room for a creation time.
std::string makeFileSystem(const fs::path& image) {
    const char* program = nullptr;
    for (const char* candidate : {"/usr/sbin/mkfs.ext4", "/sbin/mkfs.ext4"})
        if (::access(candidate, X_OK) == 0) program = candidate;
    if (!program) return "mkfs.ext4 is not installed";
    const std::string why =
        mountsteps::runQuietly({program, "-q", "-F", "-I", "128", "-O", "^has_journal", image.string()});
    return why.empty() ? why : "mkfs.ext4 " + why;
}

// Mounts the image through a free loop device that goes with the mount.
std::string mountImage(const fs::path& image, const fs::path& at) {
    const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    if (control < 0) return failed("no loop device");
    const int file = ::open(image.c_str(), O_RDWR | O_CLOEXEC);
    std::string why = file < 0 ? failed("the image cannot be opened") : "";
    // Another process may take the free device first.
    for (int attempt = 0; why.empty() && attempt < 20; ++attempt) {
        // Gives the number of a free device without reserving it, hence the retries.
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
        // The device lets go of the image once its last user is gone. The mount counts as one, so
        // the descriptor can be closed after mounting.
        config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
        if (::ioctl(loop, LOOP_CONFIGURE, &config) != 0) {
            // EBUSY means that another process was quicker, and the next turn asks for a new
            // number. Other errors fill why, which ends the loop.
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
    if (!(failure_ = mountsteps::refusal("mounting an image needs root")).empty()) return;
    if (!(failure_ = work_.make("tidvel-birthless")).empty()) return;
    const fs::path image = work_.path() / "image";
    {
        const int fd = ::open(image.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        // 32 << 20 is 32 MiB; ftruncate sets the size without writing the data.
        const bool sized = fd >= 0 && ::ftruncate(fd, 32 << 20) == 0;
        if (fd >= 0) ::close(fd);
        if (!sized) {
            failure_ = failed("no image file");
            return;
        }
    }
    if (!(failure_ = makeFileSystem(image)).empty()) return;
    const fs::path layers = work_.path() / "ext4";
    fs::create_directory(layers);
    if (!(failure_ = mountImage(image, layers)).empty()) return;
    image_.set(layers);
    mountsteps::makeLayers(layers);
    if (!(failure_ = mountsteps::mountOverlay(layers, at)).empty()) return;
    mounted_.set(at);
}

BirthlessMount::~BirthlessMount() = default;

void BirthlessMount::passSecondOf(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return;
    // With a change at second 5.3, tv_sec is 5 and the wait ends when the clock reads 6.
    while (::time(nullptr) <= st.st_ctim.tv_sec)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}
