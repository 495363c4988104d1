/*
 * Checks the disk bar graph by drawing it into a recording context and comparing the texts,
 * segment widths, legend positions and colours that come back. Several tests hand the view a
 * prepared volume record, so the expected numbers follow from its capacity and free space. One
 * test leaves the view with the main volume and waits on the main queue for the folder sizes that
 * its first drawing sets going. Volume records are shared between tests, so the fixture resets
 * them on both sides of a test.
 */
#include "app/View/DiskView.hpp"

#include "app/VolumeInfo.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "tests/app/View/RecordingGraphContext.hpp"
#include "tests/app/View/ScreensFixture.hpp"
#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

namespace {

// Decimal, not 2^30, which is why 500 * GB reads as "500 GB" in the expected texts.
constexpr std::int64_t GB = 1000000000;

struct DiskFixture : ScreensFixture {
    DiskFixture() { VolumeInfo::resetVolumesForTesting(); }
    // Posted blocks run here, while the temporary root and the base fixture still exist, since
    // members and base are destroyed after this body. Resetting before draining would let those
    // blocks leave state behind for the next test.
    ~DiskFixture() {
        MainQueue::drain();
        VolumeInfo::resetVolumesForTesting();
    }
    // A record of the given figures whose folder sizes the test hands in itself.
    std::shared_ptr<VolumeInfo> volume(std::int64_t capacity, std::int64_t available) const {
        auto record = std::make_shared<VolumeInfo>(URL::fileURLWithPath("/", true));
        record->capacity = capacity;
        record->available = available;
        record->fileDistribution = VolumeInfo::initDistributionWithCapacity(capacity, available);
        // The first drawing turns this flag on when it starts the sizing; set beforehand, it keeps
        // the drawing to the figures given here.
        record->startCalculating = true;
        return record;
    }
    TempRoot mac;
};

// Takes the clip's width because a segment's own rectangle is the whole bar; the dereference needs
// a clip on every segment.
std::vector<double> widths(const RecordingGraphContext& context) {
    std::vector<double> out;
    for (const auto& s : context.segments())
        out.push_back(s.clip->width);
    return out;
}

std::vector<double> legendSlots(const RecordingGraphContext& context) {
    std::vector<double> out;
    for (const auto& s : context.squares())
        out.push_back(s.rect.x);
    return out;
}

} // namespace

TEST(DiskViewTest, AFreshVolumeShowsCalculatingFirstAndTheFreeSpaceLast) {
    DiskFixture fixture;
    DiskView view;
    view.volumeInfo = fixture.volume(500 * GB, 200 * GB);
    view.resize(440, 120); // a bar of 300 points
    RecordingGraphContext context;
    view.drawDiskBarGraphInContext(&context);
    EXPECT_EQ(context.strings(),
              (std::vector<std::string>{"500 GB", "Calculating", "300 GB", "Available", "200 GB"}));
    EXPECT_EQ(context.icons[0].name, "Disk");
    // y grows upwards: the 60-point icon starts 20 points below the top of a 120-point view, so
    // its lower edge is at 40.
    EXPECT_EQ(context.icons[0].rect.y, 120 - 60 - 20);
    // 300 of 500 GB is 0.6 of the 300 points, or 180, and the free 200 GB takes the other 120. Two
    // legends halve the bar, so the columns start at 120 and 120 + 150 = 270.
    EXPECT_EQ(widths(context), (std::vector<double>{180, 120}));
    EXPECT_EQ(legendSlots(context), (std::vector<double>{120, 270}));
    EXPECT_EQ(context.segments()[0].fill, UIInfo::nsColor("disk_other_fill_color"));
    EXPECT_EQ(context.segments()[1].fill, UIInfo::nsColor("disk_available_fill_color"));
    EXPECT_EQ(context.shapes[0].fill, UIInfo::nsColor("disk_available_fill_color"));
}

TEST(DiskViewTest, OnceBothFoldersAreSizedTheRemainderIsOtherAndTheFreeSpaceStaysLast) {
    DiskFixture fixture;
    DiskView view;
    view.volumeInfo = fixture.volume(500 * GB, 200 * GB);
    view.volumeInfo->updateDistribution(FileTypeName::Apps, 50 * GB);
    // Zero still counts as an answer: the entry shows as "Zero KB" with a segment of width 0, and
    // Calculating gives way to Other.
    view.volumeInfo->updateDistribution(FileTypeName::IOS, 0);
    view.resize(440, 120);
    RecordingGraphContext context;
    view.drawDiskBarGraphInContext(&context);
    EXPECT_EQ(context.strings(), (std::vector<std::string>{"500 GB", "Other", "250 GB", "Apps", "50 GB",
                                                           "iOS Backup", "Zero KB", "Available", "200 GB"}));
    // Other is what remains, 500 - 200 - 50 - 0 = 250 GB, so 250 / 500 * 300 = 150 points. Four
    // legends give columns of 300 / 4 = 75 points.
    EXPECT_EQ(widths(context), (std::vector<double>{150, 30, 0, 120}));
    EXPECT_EQ(legendSlots(context), (std::vector<double>{120, 195, 270, 345}));
    EXPECT_EQ(context.segments()[1].fill, UIInfo::nsColor("disk_apps_fill_color"));
    EXPECT_EQ(context.segments()[2].fill, UIInfo::nsColor("disk_backup_fill_color"));
}

TEST(DiskViewTest, OnlyTheFreeSpaceNameIsTranslated) {
    DiskFixture fixture;
    LeftTableViewController::languageBundle =
        Bundle::atPath(std::string(TIDVEL_BUNDLE_DIR) + "/Contents/Resources/es.lproj");
    DiskView view;
    view.volumeInfo = fixture.volume(500 * GB, 200 * GB);
    view.resize(440, 120);
    RecordingGraphContext context;
    view.drawDiskBarGraphInContext(&context);
    // After the capacity, names and sizes alternate, so index 1 is the first name and index 3 the
    // second.
    EXPECT_EQ(context.strings()[1], "Calculating");
    EXPECT_EQ(context.strings()[3], "Disponible");
}

TEST(DiskViewTest, AVolumeWithoutDistributionShowsItsCapacityAndAnEmptyBar) {
    DiskFixture fixture;
    DiskView view;
    testing::internal::CaptureStderr();
    view.volumeInfo = std::make_shared<VolumeInfo>(URL::fileURLWithPath("/media/gone", true));
    testing::internal::GetCapturedStderr();
    view.resize(440, 120);
    RecordingGraphContext context;
    view.drawDiskBarGraphInContext(&context);
    EXPECT_EQ(context.strings(), (std::vector<std::string>{"Zero KB"}));
    EXPECT_EQ(context.shapes.size(), 1u);
}

TEST(DiskViewTest, TheFirstDrawingOfTheMainVolumeStartsTheSizing) {
    DiskFixture fixture;
    fixture.mac.writeFile("/Applications/Notes.app/Contents/MacOS/Notes", 4000);
    DiskView view;
    view.resize(440, 120);
    // No volume was handed over, so the view already holds a record of its own, the main volume's
    // as the last check confirms.
    EXPECT_FALSE(view.volumeInfo->startCalculating);
    testing::internal::CaptureStdout();
    RecordingGraphContext first;
    view.drawDiskBarGraphInContext(&first);
    EXPECT_TRUE(view.volumeInfo->startCalculating);
    // The distribution grows from two entries to four, Other, Apps, iOS Backup and Available, once
    // both results have arrived through the main queue.
    ASSERT_TRUE(MainQueue::drainUntil([&] { return view.volumeInfo->getDistribution()->size() == 4; }));
    testing::internal::GetCapturedStdout();
    RecordingGraphContext later;
    view.drawDiskBarGraphInContext(&later);
    // The two sizes come in either order; each legend name is followed by its size.
    const auto texts = later.strings();
    auto apps = std::find(texts.begin(), texts.end(), "Apps");
    ASSERT_NE(apps, texts.end());
    EXPECT_EQ(*(apps + 1), "4 KB");
    EXPECT_EQ(texts[1], "Other");
    EXPECT_EQ(texts[texts.size() - 2], "Available");
    EXPECT_EQ(view.volumeInfo, VolumeInfo::getMainVolume());
}

TEST(DiskViewTest, ColoursOfEveryKind) {
    DiskFixture fixture;
    DiskView view;
    struct Case {
        FileTypeName kind;
        const char* key;
    };
    // The key is the middle part of the theme's colour names: "backup" stands for
    // disk_backup_stroke_color and disk_backup_fill_color. Kinds without colours of their own
    // share those of "other" or "backup".
    const Case cases[] = {{FileTypeName::Apps, "apps"},           {FileTypeName::Music, "other"},
                          {FileTypeName::Movie, "other"},         {FileTypeName::Picture, "other"},
                          {FileTypeName::Mail, "other"},          {FileTypeName::IOS, "backup"},
                          {FileTypeName::iCloud, "backup"},       {FileTypeName::iTunes, "backup"},
                          {FileTypeName::Document, "document"},   {FileTypeName::Other, "other"},
                          {FileTypeName::Available, "available"}, {FileTypeName::Calculating, "other"}};
    for (const auto& c : cases) {
        const auto colors = view.colorsForFileType(c.kind);
        EXPECT_EQ(colors.strokeColor, UIInfo::nsColor(std::string("disk_") + c.key + "_stroke_color"))
            << c.key;
        EXPECT_EQ(colors.fillColor, UIInfo::nsColor(std::string("disk_") + c.key + "_fill_color")) << c.key;
    }
}
