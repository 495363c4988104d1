/*
 * Checks how the mount table becomes a list of volumes and how the values of one mount point are
 * gathered. The tests plant /proc/self/mountinfo and, where they matter, entries of /sys and /dev
 * in a fixture tree, then pass its root to the calls. Parsing therefore depends on the planted
 * text alone, while capacities still come from the real file system that holds the tree. A failure
 * shows as an empty optional, and for the values also as an errno in the out parameter.
 */
#include "platform/host/MountedVolumes.hpp"

#include "tests/platform/host/HostFixture.hpp"

#include <cerrno>
#include <gtest/gtest.h>
#include <sys/statvfs.h>

namespace {

// The mount table of a laptop: the root file system is not the first line, and most lines are
// the kernel's own.
const char* mountinfo = "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
                        "23 28 0:22 / /sys rw,relatime - sysfs sysfs rw\n"
                        "24 28 0:6 / /dev rw,relatime - devtmpfs udev rw\n"
                        "28 1 254:0 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw\n"
                        "29 28 259:1 / /boot/efi rw,relatime shared:2 - vfat /dev/nvme0n1p1 rw\n"
                        "30 28 0:25 / /run rw,nosuid - tmpfs tmpfs rw\n"
                        "31 28 7:0 / /snap/core/1234 ro,nodev - squashfs /dev/loop0 ro\n"
                        "32 28 8:17 / /media/My\\040Disk rw,nosuid shared:3 - exfat /dev/sdb1 rw\n"
                        "33 28 0:40 / /mnt/share rw - nfs4 server:/export rw\n"
                        "34 28 254:0 /srv/data /data rw - ext4 /dev/nvme0n1p2 rw\n"
                        "35 30 8:33 / /run/media/ana/STICK rw - vfat /dev/sdc1 rw\n"
                        "36 28 0:41 / /home/ana/tmp rw - tmpfs tmpfs rw\n"
                        "broken line\n";

// Keeps only the paths, so that one comparison checks which volumes are listed and in what order.
std::vector<std::string> mountPoints(const std::vector<MountedVolume>& volumes) {
    std::vector<std::string> points;
    for (const auto& v : volumes)
        points.push_back(v.mountPoint);
    return points;
}

} // namespace

TEST(MountedVolumesTest, ListsTheVisibleVolumesRootFirst) {
    HostFixture host;
    host.write("/proc/self/mountinfo", mountinfo);
    auto volumes = MountedVolumes::list(host.root());
    ASSERT_TRUE(volumes);
    // Four of the thirteen lines remain, and the root comes first although it stands fourth in the
    // table. The \040 of the mountinfo format is read as a space. Left out are the kernel's file
    // systems, the tmpfs mounts, /boot/efi, the squashfs image, the line without enough fields,
    // and /data, which shows the folder /srv/data of a device already mounted at the root.
    EXPECT_EQ(mountPoints(*volumes),
              (std::vector<std::string>{"/", "/media/My Disk", "/mnt/share", "/run/media/ana/STICK"}));
    EXPECT_EQ((*volumes)[0].source, "/dev/nvme0n1p2");
    EXPECT_EQ((*volumes)[0].fileSystem, "ext4");
    EXPECT_EQ((*volumes)[2].fileSystem, "nfs4");
}

TEST(MountedVolumesTest, ARootOnAnOverlayIsStillListed) {
    HostFixture host;
    // An overlay has no block device behind it, yet as the root it must be listed. The /etc/hosts
    // line does name a device, but it mounts /docker/hosts from inside that file system and is
    // left out.
    host.write("/proc/self/mountinfo", "50 40 0:45 / / rw - overlay overlay rw,lowerdir=/a\n"
                                       "51 50 0:46 / /proc rw - proc proc rw\n"
                                       "52 50 254:1 /docker/hosts /etc/hosts rw - ext4 /dev/vda1 rw\n");
    auto volumes = MountedVolumes::list(host.root());
    ASSERT_TRUE(volumes);
    EXPECT_EQ(mountPoints(*volumes), (std::vector<std::string>{"/"}));
}

TEST(MountedVolumesTest, ALaterMountOnTheSameFolderHidesTheEarlierOne) {
    HostFixture host;
    // Mount 3 has mount 2 as its parent and the same folder, so the tmpfs covers the ext4 volume.
    // A tmpfs is not listed either, which is why /media/x is missing altogether.
    host.write("/proc/self/mountinfo", "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                       "2 1 8:17 / /media/x rw - ext4 /dev/sdb1 rw\n"
                                       "3 2 0:50 / /media/x rw - tmpfs tmpfs rw\n");
    auto volumes = MountedVolumes::list(host.root());
    ASSERT_TRUE(volumes);
    EXPECT_EQ(mountPoints(*volumes), (std::vector<std::string>{"/"}));
}

TEST(MountedVolumesTest, NoMountTableGivesNoList) {
    HostFixture host;
    EXPECT_FALSE(MountedVolumes::list(host.root()));
}

TEST(MountedVolumesTest, VolumeValuesComeFromStatvfsAndTheBlockDevice) {
    HostFixture host;
    host.write("/proc/self/mountinfo", mountinfo);
    // The folder has to exist in the tree, because statvfs is called on it, here by the test as
    // well.
    host.folder("/media/My Disk");
    // sdb1 is a partition of the removable disk sdb, labelled "Holiday Photos".
    host.write("/sys/block/sdb/removable", "1\n");
    host.write("/sys/block/sdb/sdb1/partition", "1\n");
    // From /sys/class/block the link leads to /sys/block/sdb/sdb1. The removable flag lies one
    // folder up, with the disk; the partition has none of its own.
    host.link("../../block/sdb/sdb1", "/sys/class/block/sdb1");
    host.write("/dev/sdb1", "");
    // The label's space is written as \x20 in the link's name and has to be decoded. The link's
    // target ties the label to sdb1, the source of /media/My Disk in the mount table.
    host.link("../../sdb1", "/dev/disk/by-label/Holiday\\x20Photos");

    // Starts at a value other than 0, so that the check below shows the call clears it on success.
    int error = -1;
    auto values = MountedVolumes::resourceValues(host.root(), "/media/My Disk", error);
    ASSERT_TRUE(values);
    EXPECT_EQ(error, 0);
    struct statvfs fs {};
    ASSERT_EQ(statvfs((host / "/media/My Disk").c_str(), &fs), 0);
    // f_blocks counts units of f_frsize, not of f_bsize: 1000000 blocks of 4096 bytes make
    // 4096000000 bytes.
    EXPECT_EQ(values->totalCapacity, static_cast<std::int64_t>(fs.f_blocks * fs.f_frsize));
    // Other tests write to the same file system meanwhile, so the free space only comes close.
    EXPECT_NEAR(static_cast<double>(values->availableCapacity),
                static_cast<double>(fs.f_bavail * fs.f_frsize), 256.0 * 1024 * 1024);
    EXPECT_LE(values->availableCapacity, values->totalCapacity);
    EXPECT_EQ(values->name, "Holiday Photos");
    EXPECT_TRUE(values->isRemovable);
    EXPECT_TRUE(values->isLocal);
}

TEST(MountedVolumesTest, NetworkSharesAreNotLocalAndUnlabelledVolumesAreNamedAfterTheirFolder) {
    HostFixture host;
    host.write("/proc/self/mountinfo", mountinfo);
    host.folder("/mnt/share");
    // The flag is again written for the disk, nvme0n1, and not for the partition that is mounted
    // at the root. No label link exists in this tree, so both names have to come from elsewhere.
    host.write("/sys/class/block/nvme0n1p2/partition", "2\n");
    host.write("/sys/class/block/nvme0n1/removable", "0\n");
    int error = -1;
    auto share = MountedVolumes::resourceValues(host.root(), "/mnt/share", error);
    ASSERT_TRUE(share);
    EXPECT_FALSE(share->isLocal);
    EXPECT_FALSE(share->isRemovable);
    EXPECT_EQ(share->name, "share");
    auto root = MountedVolumes::resourceValues(host.root(), "/", error);
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->isLocal);
    EXPECT_FALSE(root->isRemovable);
    // The path "/" has no last folder to take a name from, so the device's name stands in.
    EXPECT_EQ(root->name, "nvme0n1p2");
}

TEST(MountedVolumesTest, AFolderThatCannotBeMeasuredGivesTheError) {
    HostFixture host;
    // Starts at 0, the value of success, so that ENOENT can only have come from the call.
    int error = 0;
    EXPECT_FALSE(MountedVolumes::resourceValues(host.root(), "/media/gone", error));
    EXPECT_EQ(error, ENOENT);
}
