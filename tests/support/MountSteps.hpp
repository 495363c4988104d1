#pragma once
// The steps the mount helpers of the tests share: whether the test may mount at all, a scratch
// folder for layers and images, a quiet run of a mounting tool, an overlay over prepared layers,
// and the mount taken down when its holder goes.

#include <filesystem>
#include <string>
#include <vector>

namespace mountsteps {

// Empty when the test may mount: it runs as root in a mount namespace of its own (outside one, a
// test that stops midway would leave the mounts to the machine). Otherwise why not, `needsRoot`
// when it is not root.
std::string refusal(const std::string& needsRoot);

// Runs the program (argv[0]) with its output dropped and waits for it: empty when it exited 0,
// otherwise "could not be started: <reason>" or "failed".
std::string runQuietly(const std::vector<std::string>& argv);

// Makes the folders "lower", "upper" and "work" in `layers`.
void makeLayers(const std::filesystem::path& layers);

// Mounts an overlay of the layers of makeLayers() over `at`: empty, or why it did not mount.
std::string mountOverlay(const std::filesystem::path& layers, const std::filesystem::path& at);

// A folder of its own under the temporary folder, removed with what it holds when the object goes.
class ScratchFolder {
public:
    ScratchFolder() = default;
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Makes it, named `prefix` and a unique ending: empty, or why it could not be made.
    std::string make(const std::string& prefix);
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A mount point that is taken down (detached) when the object goes, once set().
class MountedAt {
public:
    MountedAt() = default;
    ~MountedAt();
    MountedAt(const MountedAt&) = delete;
    MountedAt& operator=(const MountedAt&) = delete;

    void set(const std::filesystem::path& target) { target_ = target; }

private:
    std::filesystem::path target_;
};

} // namespace mountsteps
