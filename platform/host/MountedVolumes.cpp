/*
 * Turns the kernel's mount table into the volumes a user would recognise and measures one mounted
 * folder. Both public calls read /proc/self/mountinfo afresh under the given root and pass its
 * lines through parse(), so no state is kept between them. The listing drops covered and hidden
 * mounts. The measuring call goes from the mount's source to the kernel's device name, which then
 * leads to the removable flag and the label. What cannot be found there falls back to a default
 * and does not fail the call.
 */
#include "platform/host/MountedVolumes.hpp"

#include "platform/foundation/HexDigit.hpp"
#include "platform/foundation/PathComponents.hpp"
#include "platform/host/HostFiles.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <sstream>
#include <string_view>
#include <sys/statvfs.h>

namespace fs = std::filesystem;

namespace {

struct MountLine {
    MountedVolume volume;
    std::string subtree; // the folder of the file system that is mounted, "/" for all of it
};

// mountinfo writes blanks, tabs, line breaks and backslashes in names as octal escapes.
std::string unescapeOctal(std::string_view field) {
    std::string out;
    auto octal = [](char c) { return c >= '0' && c <= '7'; };
    for (std::size_t i = 0; i < field.size(); ++i) {
        // The bound i + 3 < size keeps the third digit inside the field, so a cut-off escape at
        // the end is copied as it stands. "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a blank.
        if (field[i] == '\\' && i + 3 < field.size() && octal(field[i + 1]) && octal(field[i + 2]) &&
            octal(field[i + 3])) {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                     (field[i + 3] - '0'));
            i += 3;
            continue;
        }
        out += field[i];
    }
    return out;
}

// udev writes characters of labels that are not safe in file names as "\xHH".
std::string unescapeHex(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // Both digits must be valid hex, or the backslash is kept as an ordinary character. "\x20"
        // gives 2 * 16 + 0 = 32, a blank.
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && hexDigitValue(name[i + 2]) >= 0 &&
            hexDigitValue(name[i + 3]) >= 0) {
            out += static_cast<char>(hexDigitValue(name[i + 2]) * 16 + hexDigitValue(name[i + 3]));
            i += 3;
            continue;
        }
        out += name[i];
    }
    return out;
}

std::optional<MountLine> parse(const std::string& line) {
    // id parent major:minor root mount-point options [optional fields...] - type source options
    std::istringstream in(line);
    std::vector<std::string> fields;
    std::string field;
    while (in >> field)
        fields.push_back(field);
    // The number of optional fields varies, so the type and source can only be found by counting
    // from the lone "-".
    auto dash = std::find(fields.begin(), fields.end(), "-");
    // Six fields must precede the dash and two must follow it before anything is indexed. In "36
    // 35 98:0 / /mnt rw shared:1 - ext4 /dev/sda1 rw" the dash is field 7 and four fields remain
    // from it on, so the line passes.
    if (fields.size() < 6 || dash == fields.end() || fields.end() - dash < 3 || dash - fields.begin() < 6)
        return std::nullopt;
    MountLine mount;
    // Unescaping comes after the split; done earlier, a blank inside a name would break one field
    // into two.
    mount.subtree = unescapeOctal(fields[3]);
    mount.volume.mountPoint = unescapeOctal(fields[4]);
    mount.volume.fileSystem = unescapeOctal(*(dash + 1));
    mount.volume.source = unescapeOctal(*(dash + 2));
    return mount;
}

bool isNetwork(const std::string& fileSystem) {
    static const std::array<std::string_view, 10> kinds = {"nfs", "nfs4", "cifs",      "smb3",       "smbfs",
                                                           "afs", "ceph", "glusterfs", "fuse.sshfs", "davfs"};
    return std::find(kinds.begin(), kinds.end(), fileSystem) != kinds.end();
}

// The order of the tests matters: the root volume is accepted before its source or subtree is
// looked at, and /run/media is accepted before the system folders, among them /run, are refused.
bool isVisible(const MountLine& mount) {
    const MountedVolume& v = mount.volume;
    if (v.mountPoint == "/") return true;
    if (mount.subtree != "/") return false;
    // Package images are mounted from loop devices under /dev/, so the source alone would let them
    // pass as disks.
    bool disk = v.source.rfind("/dev/", 0) == 0 && v.fileSystem != "squashfs";
    if (!disk && !isNetwork(v.fileSystem)) return false;
    if (PathComponents::isOrLiesInside(v.mountPoint, "/run/media")) return true;
    for (auto system : {"/boot", "/efi", "/proc", "/sys", "/dev", "/run", "/snap", "/var/lib"})
        if (PathComponents::isOrLiesInside(v.mountPoint, system)) return false;
    return true;
}

// The kernel's name of the block device behind a source such as "/dev/sdb1" or a link to it.
std::optional<std::string> deviceName(const std::string& root, const std::string& source) {
    if (source.rfind("/dev/", 0) != 0) return std::nullopt;
    std::error_code ec;
    // Following links turns a name such as /dev/mapper/data into the kernel's own, for example
    // dm-0, which is the name /sys/class/block uses. If resolving fails, the last part of the
    // source serves instead.
    fs::path resolved = fs::weakly_canonical(HostFiles::at(root, source), ec);
    std::string name = (ec ? fs::path(source) : resolved).filename().string();
    if (name.empty()) return std::nullopt;
    return name;
}

bool removable(const std::string& root, const std::string& device) {
    std::string block = HostFiles::at(root, "/sys/class/block/" + device);
    if (auto flag = HostFiles::readInteger(block + "/removable")) return *flag == 1;
    // A partition carries no flag of its own; its disk is the folder above it.
    std::error_code ec;
    // /sys/class/block/sdb1 is a link to a folder such as .../block/sdb/sdb1, so the parent of the
    // resolved path is the disk sdb.
    fs::path disk = fs::canonical(block, ec).parent_path();
    if (ec) return false;
    return HostFiles::readInteger(disk.string() + "/removable").value_or(0) == 1;
}

std::optional<std::string> label(const std::string& root, const std::string& device) {
    std::error_code ec;
    // Each entry is a link named after a label and pointing to its device. When the folder cannot
    // be opened the iterator starts at its end, and the volume simply has no label.
    for (const auto& link : fs::directory_iterator(HostFiles::at(root, "/dev/disk/by-label"), ec)) {
        std::error_code linkError;
        fs::path target = fs::weakly_canonical(link.path(), linkError);
        if (!linkError && target.filename() == device) return unescapeHex(link.path().filename().string());
    }
    return std::nullopt;
}

// Looks up one mount by its exact, unescaped folder without asking isVisible(), so hidden mounts
// are found too. The search runs to the end of the table because the last mount on a folder is the
// one in force.
std::optional<MountedVolume> mountAt(const std::string& root, const std::string& mountPoint) {
    auto table = HostFiles::read(HostFiles::at(root, "/proc/self/mountinfo"));
    if (!table) return std::nullopt;
    std::optional<MountedVolume> found;
    std::istringstream lines(*table);
    std::string line;
    while (std::getline(lines, line))
        if (auto mount = parse(line); mount && mount->volume.mountPoint == mountPoint) found = mount->volume;
    return found;
}

} // namespace

std::optional<std::vector<MountedVolume>> MountedVolumes::list(const std::string& root) {
    auto table = HostFiles::read(HostFiles::at(root, "/proc/self/mountinfo"));
    if (!table) return std::nullopt;
    std::vector<MountedVolume> volumes;
    std::istringstream lines(*table);
    std::string line;
    while (std::getline(lines, line)) {
        auto mount = parse(line);
        if (!mount) continue;
        // A later mount on the same folder hides the earlier one.
        std::erase_if(volumes,
                      [&](const MountedVolume& v) { return v.mountPoint == mount->volume.mountPoint; });
        // The visibility test follows the removal above, so a hidden mount placed over a visible
        // volume still takes that volume off the list.
        if (isVisible(*mount)) volumes.push_back(mount->volume);
    }
    // Only the root volume moves to the front; a stable partition keeps the others in mount order.
    std::stable_partition(volumes.begin(), volumes.end(),
                          [](const MountedVolume& v) { return v.mountPoint == "/"; });
    return volumes;
}

std::optional<VolumeResourceValues>
MountedVolumes::resourceValues(const std::string& root, const std::string& mountPoint, int& error) {
    struct statvfs fs {};
    if (::statvfs(HostFiles::at(root, mountPoint).c_str(), &fs) != 0) {
        error = errno;
        return std::nullopt;
    }
    VolumeResourceValues values;
    // statvfs counts blocks in units of f_frsize; f_bsize is used only when that is zero. With
    // 1000 blocks of 4096 bytes the capacity is 4096000.
    const auto unit = static_cast<std::int64_t>(fs.f_frsize ? fs.f_frsize : fs.f_bsize);
    values.totalCapacity = static_cast<std::int64_t>(fs.f_blocks) * unit;
    // f_bavail leaves out the blocks reserved for privileged users, so total minus available can
    // exceed the space in use.
    values.availableCapacity = static_cast<std::int64_t>(fs.f_bavail) * unit;

    // A folder that is no mount point of the table still gets its capacities, but keeps the
    // defaults of local and not removable and takes its name from the folder.
    std::optional<MountedVolume> mount = mountAt(root, mountPoint);
    std::optional<std::string> device = mount ? deviceName(root, mount->source) : std::nullopt;
    if (mount) values.isLocal = !isNetwork(mount->fileSystem);
    if (device) {
        values.isRemovable = removable(root, *device);
        values.name = label(root, *device);
    }
    if (!values.name) {
        // The path "/" has an empty last part, so an unlabelled root volume goes by its device, or
        // by "/" when no device is known.
        std::string folder = fs::path(mountPoint).filename().string();
        if (!folder.empty())
            values.name = folder;
        else if (device)
            values.name = *device;
        else
            values.name = mountPoint;
    }
    error = 0;
    return values;
}
