/*
 * Checks how a volume's space is split into segments and how the mounted volumes are found. The
 * arithmetic tests take a record with fixed figures and call updateDistribution themselves. The
 * MainVolumeTest cases look volumes up through a fixture's mount table or the lack of one; there
 * the first getDistribution starts the sizing in the background, and the results show once
 * MainQueue is drained. The volume list is shared between tests, so it is reset around each of
 * those.
 */
#include "app/VolumeInfo.hpp"

#include "platform/dispatch/MainQueue.hpp"
#include "platform/host/HostRoot.hpp"
#include "tests/platform/host/HostFixture.hpp"
#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/statvfs.h>

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

constexpr std::int64_t GB = 1000000000;

// A record whose figures the test sets, so the distribution's arithmetic can be followed.
std::shared_ptr<VolumeInfo> record(std::int64_t capacity, std::int64_t available) {
    // The constructor looks the path up under the host root, so the fixture has to exist while it
    // runs. Both are gone once the record is returned, which then works on the figures set below.
    HostFixture host;
    HostRoot::Scope scope(host.root());
    host.folder("/");
    auto volume = std::make_shared<VolumeInfo>(URL::fileURLWithPath("/", true));
    volume->capacity = capacity;
    volume->available = available;
    volume->fileDistribution = VolumeInfo::initDistributionWithCapacity(capacity, available);
    // The first getDistribution sets this flag as it starts the background sizing; having it set
    // already keeps real folder sizes from mixing with the test's.
    volume->startCalculating = true; // sizes come from the test
    return volume;
}

// The percent is a share of the capacity from 0 to 1, not a number out of 100.
struct Expected {
    FileTypeName name;
    std::int64_t bytes;
    double percent;
};

// Order counts, as segments are compared index by index. The size is asserted first because a
// shorter list would be read past its end. A failed assertion leaves just this helper, and the
// calling test goes on.
void expectSegments(const std::vector<FileType>& segments, const std::vector<Expected>& expected) {
    ASSERT_EQ(segments.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(segments[i].name, expected[i].name) << i;
        EXPECT_EQ(segments[i].bytes, expected[i].bytes) << i;
        EXPECT_DOUBLE_EQ(segments[i].percent, expected[i].percent) << i;
    }
}

} // namespace

TEST(VolumeInfoTest, TheDistributionFollowsTheFolderSizesAsTheyArrive) {
    auto volume = record(500 * GB, 200 * GB);
    expectSegments(*volume->getDistribution(),
                   {{FileTypeName::Calculating, 300 * GB, 0.6}, {FileTypeName::Available, 200 * GB, 0.4}});
    // The first segment is the remainder: 500 - 200 - 50 leaves 250 GB, still named Calculating
    // while one of the two folder sizes is outstanding. The second size, 10 GB, lowers it to 240
    // and renames it Other.
    volume->updateDistribution(FileTypeName::Apps, 50 * GB);
    expectSegments(*volume->getDistribution(), {{FileTypeName::Calculating, 250 * GB, 0.5},
                                                {FileTypeName::Available, 200 * GB, 0.4},
                                                {FileTypeName::Apps, 50 * GB, 0.1}});
    volume->updateDistribution(FileTypeName::IOS, 10 * GB);
    expectSegments(*volume->getDistribution(), {{FileTypeName::Other, 240 * GB, 0.48},
                                                {FileTypeName::Available, 200 * GB, 0.4},
                                                {FileTypeName::Apps, 50 * GB, 0.1},
                                                {FileTypeName::IOS, 10 * GB, 0.02}});
}

TEST(VolumeInfoTest, TheFirstSizeToArriveComesThirdAndABackupFolderOfNothingStillCounts) {
    auto volume = record(500 * GB, 200 * GB);
    // New kinds are appended in order of arrival behind the two entries that are there from the
    // start. A size of 0 counts as arrived: if it were dropped, the first entry would still be
    // Calculating after Apps.
    volume->updateDistribution(FileTypeName::IOS, 0);
    volume->updateDistribution(FileTypeName::Apps, 50 * GB);
    expectSegments(*volume->getDistribution(), {{FileTypeName::Other, 250 * GB, 0.5},
                                                {FileTypeName::Available, 200 * GB, 0.4},
                                                {FileTypeName::IOS, 0, 0.0},
                                                {FileTypeName::Apps, 50 * GB, 0.1}});
}

TEST(VolumeInfoTest, ASizeForAKindAlreadyListedReplacesItInPlace) {
    auto volume = record(500 * GB, 200 * GB);
    volume->updateDistribution(FileTypeName::Apps, 50 * GB);
    // A second size for Apps turns its entry into 70 of 500, or 0.14, without adding a row. It
    // does not stand in for the outstanding iOS size, so the first entry is still named
    // Calculating.
    volume->updateDistribution(FileTypeName::Apps, 70 * GB);
    expectSegments(*volume->getDistribution(), {{FileTypeName::Calculating, 250 * GB, 0.5},
                                                {FileTypeName::Available, 200 * GB, 0.4},
                                                {FileTypeName::Apps, 70 * GB, 0.14}});
}

TEST(VolumeInfoTest, TheRemainderCountsEverySegmentButCalculating) {
    // The fields are the capacity, the available bytes and the segments. With the 999 of
    // Calculating skipped, the remainder is 100 - (40 + 10 + 20) = 30; an Other already in the
    // list is subtracted like the rest.
    FileDistribution d{100,
                       40,
                       {{FileTypeName::Calculating, 999, 9.99},
                        {FileTypeName::Available, 40, 0.4},
                        {FileTypeName::Other, 10, 0.1},
                        {FileTypeName::Apps, 20, 0.2}}};
    FileType rest = *d.other();
    EXPECT_EQ(rest.name, FileTypeName::Other);
    EXPECT_EQ(rest.bytes, 30);
    EXPECT_DOUBLE_EQ(rest.percent, 0.3);
}

TEST(VolumeInfoTest, FoldersLargerThanTheUsedSpaceLeaveAnEmptyRemainderNotANegativeOne) {
    auto volume = record(100 * GB, 60 * GB);
    // 40 GB are in use, yet the folders come to 60, so plain subtraction would give -20 GB. Both
    // the bytes and the share are held at 0.
    volume->updateDistribution(FileTypeName::Apps, 50 * GB);
    volume->updateDistribution(FileTypeName::IOS, 10 * GB);
    auto segments = *volume->getDistribution();
    EXPECT_EQ(segments[0].name, FileTypeName::Other);
    EXPECT_EQ(segments[0].bytes, 0);
    EXPECT_EQ(segments[0].percent, 0.0);
}

TEST(VolumeInfoTest, DisplayNames) {
    struct Case {
        FileTypeName kind;
        const char* text;
    };
    const Case cases[] = {{FileTypeName::Apps, "Apps"},        {FileTypeName::IOS, "iOS Backup"},
                          {FileTypeName::Other, "Other"},      {FileTypeName::Available, "Available"},
                          {FileTypeName::iCloud, "iCloud"},    {FileTypeName::Calculating, "Calculating"},
                          {FileTypeName::Document, "Document"}};
    for (const auto& c : cases)
        EXPECT_EQ(name(c.kind), c.text);
}

TEST(VolumeInfoTest, AVolumeThatCannotBeReadHasNoDistribution) {
    HostFixture host;
    HostRoot::Scope scope(host.root());
    CaptureStderr();
    // The fixture has no such folder. The constructor reports that on the error stream and still
    // yields an object, with zero capacity, no name or image, and marked as local.
    auto volume = std::make_shared<VolumeInfo>(URL::fileURLWithPath("/media/gone", true));
    EXPECT_EQ(GetCapturedStderr(), "Error in mount volumes\n");
    EXPECT_EQ(volume->capacity, 0);
    EXPECT_FALSE(volume->name);
    EXPECT_FALSE(volume->image);
    EXPECT_TRUE(volume->isLocal);
    EXPECT_FALSE(volume->getDistribution());
    // With no distribution to change, both calls must return without creating one.
    volume->updateDistribution(FileTypeName::Apps, 5);
    volume->recalculateFileDistribution();
    EXPECT_FALSE(volume->fileDistribution);
}

// Works with two roots: mac holds the folders that get sized, host the mount table. Volumes are
// kept from one test to the next unless reset, so each test drops them before and after.
class MainVolumeTest : public testing::Test {
protected:
    void SetUp() override { VolumeInfo::resetVolumesForTesting(); }
    void TearDown() override {
        // Blocks still queued run here, before the fixture's members are destroyed; left in the
        // queue, they could run during a later test.
        MainQueue::drain();
        VolumeInfo::resetVolumesForTesting();
    }
    TempRoot mac;
    HostFixture host;
    HostRoot::Scope scope{host.root()};
};

TEST_F(MainVolumeTest, TheRootVolumeIsReadOnceAndItsFoldersAreSizedInTheBackground) {
    // The proc line is a kernel file system and must not show up as a volume. The other two come
    // back in table order.
    host.write("/proc/self/mountinfo", "22 28 0:21 / /proc rw - proc proc rw\n"
                                       "28 1 254:0 / / rw - ext4 /dev/vda rw\n"
                                       "30 28 8:17 / /media/usb rw - vfat /dev/sdb1 rw\n");
    host.folder("/media/usb");
    mac.writeFile("/Applications/Notes.app/Contents/MacOS/Notes", 3000);
    mac.writeFile("/Applications/Maps.app/Contents/Info.plist", 500);

    auto volumes = VolumeInfo::mountedVolumes();
    ASSERT_EQ(volumes.size(), 2u);
    EXPECT_EQ(volumes[0]->volumeURL().absoluteString(), "file:///");
    EXPECT_EQ(volumes[1]->volumeURL().absoluteString(), "file:///media/usb/");

    auto main = VolumeInfo::getMainVolume();
    EXPECT_EQ(main, VolumeInfo::getMainVolume());
    EXPECT_EQ(main->volumeURL().path(), "/");
    // The capacity is that of the real file system holding the fixture folder, so the expected
    // number is asked of the system and not written down.
    struct statvfs fs {};
    ASSERT_EQ(statvfs(host.root().c_str(), &fs), 0);
    EXPECT_EQ(main->capacity, static_cast<std::int64_t>(fs.f_blocks * fs.f_frsize));
    ASSERT_TRUE(main->image);
    EXPECT_EQ(main->image->source(), "/");

    CaptureStdout();
    // The first request returns at once with two segments that together fill the capacity, and
    // starts the sizing. Sizes are applied on the main queue, which the test has not drained yet,
    // so a second request still sees two.
    auto first = *main->getDistribution();
    EXPECT_TRUE(main->startCalculating);
    EXPECT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].bytes + first[1].bytes, main->capacity);
    EXPECT_EQ(main->getDistribution()->size(), 2u);
    // Four segments mean that both folder sizes are in. The test writes no backup folder, yet an
    // entry for it has to arrive or this wait fails.
    ASSERT_TRUE(MainQueue::drainUntil([&] { return main->fileDistribution->distribution.size() == 4; }));
    // The sizes go into the distribution, not onto the console.
    EXPECT_EQ(GetCapturedStdout(), "");
    auto segments = *main->getDistribution();
    ASSERT_EQ(segments.size(), 4u);
    // The order in which the sizes arrive is not fixed, so Apps is searched for and not expected
    // at an index. Its size adds up both apps: 3000 + 500.
    const auto apps = std::ranges::find(segments, FileTypeName::Apps, &FileType::name);
    ASSERT_NE(apps, segments.end());
    EXPECT_EQ(apps->bytes, 3500);
    EXPECT_EQ(segments[0].name, FileTypeName::Other);
    EXPECT_EQ(segments[1].name, FileTypeName::Available);
}

TEST_F(MainVolumeTest, WithoutAMountTableTheRootVolumeIsStillTheMainOne) {
    // No mount table was written, so the list is empty. getMainVolume then has to supply a volume
    // for the root itself and keep it, since the second call must return the same object.
    EXPECT_TRUE(VolumeInfo::mountedVolumes().empty());
    auto main = VolumeInfo::getMainVolume();
    ASSERT_TRUE(main);
    EXPECT_EQ(main->volumeURL().path(), "/");
    EXPECT_GT(main->capacity, 0);
    EXPECT_EQ(main, VolumeInfo::getMainVolume());
}
