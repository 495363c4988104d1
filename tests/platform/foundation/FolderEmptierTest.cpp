#include "platform/foundation/FolderEmptier.hpp"

#include "platform/foundation/FolderDescriptor.hpp"
#include "tests/support/BirthlessMount.hpp"
#include "tests/support/FolderChain.hpp"
#include "tests/support/FuseMount.hpp"
#include "tests/support/MountNamespace.hpp"
#include "tests/support/OverlayMount.hpp"
#include "tests/support/RemadeItem.hpp"
#include "tests/support/TempRoot.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The file systems a walk is tried on: the test's own, a FUSE passthrough of it, an overlay on an
// ext4 of 128-byte inodes (neither keeps a birth), and an overlay whose lower layer was laid out
// before the mount.
enum class Kind { plain, fuse, birthless, lowerLayer };

const char* nameOf(Kind kind) {
    switch (kind) {
    case Kind::plain:
        return "the test's file system";
    case Kind::fuse:
        return "bindfs over it";
    case Kind::birthless:
        return "overlay on ext4 of 128-byte inodes";
    case Kind::lowerLayer:
        return "overlay with a lower layer";
    }
    return "";
}

// A folder of that kind, empty or laid out by `fill` (given the folder to lay out, which is the
// lower layer or the passthrough's source where the mount is made after it).
class Place {
public:
    Place(Kind kind, const TempRoot& root, const std::function<void(const fs::path&)>& fill = {}) {
        folder_ = root.makeFolder("/Users/u/Library/Caches");
        const auto laidOut = [&](const fs::path& at) {
            if (fill) fill(at);
        };
        switch (kind) {
        case Kind::plain:
            laidOut(folder_);
            break;
        case Kind::fuse: {
            const fs::path source = root.makeFolder("/Source");
            laidOut(source);
            fuse_ = std::make_unique<FuseMount>(source, folder_);
            failure_ = fuse_->failure();
            break;
        }
        case Kind::birthless:
            birthless_ = std::make_unique<BirthlessMount>(folder_);
            failure_ = birthless_->failure();
            if (failure_.empty()) laidOut(folder_);
            break;
        case Kind::lowerLayer:
            overlay_ = std::make_unique<OverlayMount>(folder_, laidOut);
            failure_ = overlay_->failure();
            break;
        }
    }
    const fs::path& folder() const { return folder_; }
    const std::string& failure() const { return failure_; }

private:
    fs::path folder_;
    std::unique_ptr<FuseMount> fuse_;
    std::unique_ptr<BirthlessMount> birthless_;
    std::unique_ptr<OverlayMount> overlay_;
    std::string failure_;
};

void touch(const fs::path& file) {
    std::ofstream(file) << "x";
}

std::error_code removeTree(const fs::path& holder, const std::function<void()>& onEntry = {}) {
    FolderDescriptor folder;
    if (auto ec = FolderDescriptor::open(holder.string(), folder)) return ec;
    return folder.removeItem("Tree", onEntry);
}

// Counts the opens of one walk, each as the walk's own opener checks them.
int gOpens = 0;

std::error_code countedOpen(int parent, const char* name, dev_t device, std::uint64_t inode, std::uint64_t,
                            FileDescriptor& out) {
    ++gOpens;
    FileDescriptor fd(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) return std::error_code(errno, std::generic_category());
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return std::error_code(errno, std::generic_category());
    if (st.st_dev != device) return std::make_error_code(std::errc::cross_device_link);
    if (st.st_ino != inode) return ItemStamp::changed();
    out = std::move(fd);
    return {};
}

void makeWideTree(const fs::path& at, int depth, int ways, int& folders) {
    fs::create_directories(at);
    ++folders;
    touch(at / "f");
    if (depth == 0) return;
    for (int w = 0; w < ways; ++w)
        makeWideTree(at / ("w" + std::to_string(w)), depth - 1, ways, folders);
}

} // namespace

// While the walk is at the bottom of a 40-level tree, the user removes level K and makes it again
// holding a letter (under the freed inode number where the file system hands it out again; on
// an overlay, over the lower layer's level copied up). The walk leaves the new level, and says the
// tree changed whatever failed before, so no second pass (Warden after the clean) takes the
// letter.
TEST(FolderEmptierTest, ALevelMadeAgainWhileTheWalkIsBelowItIsLeftAndTheTreeHasChanged) {
    if (!mountnamespace::enter()) return;
    std::string skipped;
    for (const Kind kind : {Kind::plain, Kind::fuse, Kind::birthless, Kind::lowerLayer}) {
        for (const int k : {8, 20}) {
            const std::string label = std::string(nameOf(kind)) + ", level " + std::to_string(k);
            TempRoot root;
            Place place(kind, root, [](const fs::path& at) { makeChain(at / "Tree", 40, 2); });
            if (!place.failure().empty()) {
                skipped += label + ": " + place.failure() + "; ";
                continue;
            }
            const fs::path tree = place.folder() / "Tree";
            const fs::path level = levelOf(tree, k);
            const fs::path bottom = levelOf(tree, 39) / "f0";
            bool remade = false, reused = false;
            const std::error_code ec = removeTree(place.folder(), [&] {
                if (remade || fs::exists(bottom)) return;
                remade = true;
                // A file system of whole seconds shows the new level's status change.
                if (kind != Kind::plain) BirthlessMount::passSecondOf(level);
                reused = remakeItem(level, [](const fs::path& p) {
                    fs::create_directory(p);
                    std::ofstream(p / "letter.txt") << "dear";
                });
            });
            ASSERT_TRUE(remade) << label;
            EXPECT_EQ(ec, ItemStamp::changed()) << label << ": " << ec.message();
            EXPECT_TRUE(fs::exists(level / "letter.txt"))
                << label << (reused ? " (the new level took the old one's inode number)" : "");
        }
    }
    if (!skipped.empty()) GTEST_SKIP() << skipped;
}

// A subfolder the user moves out of the tree while the walk is in it is left whole where it now
// is, and the rest of the tree goes: the removal succeeds. (An overlay moves a lower layer's
// folder only by copying it.)
TEST(FolderEmptierTest, AFolderMovedOutOfTheTreeWhileTheWalkIsInItIsLeftWhereItNowIs) {
    if (!mountnamespace::enter()) return;
    std::string skipped;
    for (const Kind kind : {Kind::plain, Kind::fuse, Kind::birthless}) {
        for (const int k : {8, 20}) {
            const std::string label = std::string(nameOf(kind)) + ", level " + std::to_string(k);
            TempRoot root;
            Place place(kind, root);
            if (!place.failure().empty()) {
                skipped += label + ": " + place.failure() + "; ";
                continue;
            }
            const fs::path tree = place.folder() / "Tree";
            const fs::path sub = makeChain(tree, k, 0) / "sub";
            fs::create_directory(sub);
            for (int i = 0; i < 338; ++i)
                touch(sub / ("e" + std::to_string(i)));
            const fs::path moved = place.folder() / "Elsewhere";
            // One entry a level down to the subfolder, then its own: the move comes with 100 of
            // them taken.
            int entries = 0;
            std::size_t atMove = 0;
            const std::error_code ec = removeTree(place.folder(), [&] {
                if (++entries != k + 2 + 100) return;
                atMove = entriesOf(sub);
                fs::rename(sub, moved);
            });
            ASSERT_GT(atMove, 0u) << label;
            EXPECT_FALSE(ec) << label << ": " << ec.message();
            EXPECT_FALSE(fs::exists(tree)) << label;
            ASSERT_TRUE(fs::exists(moved)) << label;
            EXPECT_EQ(entriesOf(moved), atMove) << label << ": the moved folder was emptied at its new place";
        }
    }
    if (!skipped.empty()) GTEST_SKIP() << skipped;
}

// Where a folder's listing places do not hold from one open to the next (a FUSE passthrough, an
// overlay's lower layer), a level opened again is read from its start: trees go whole, and nothing
// is said to have changed.
TEST(FolderEmptierTest, TreesGoWholeWhereListingPlacesDoNotHold) {
    if (!mountnamespace::enter()) return;
    struct Shape {
        const char* what;
        std::function<void(const fs::path& tree)> make;
    };
    const Shape shapes[] = {
        {"a folder of 20,000 files 18 levels deep",
         [](const fs::path& tree) {
             const fs::path many = makeChain(tree, 18, 0);
             for (int i = 0; i < 20000; ++i)
                 touch(many / ("file-" + std::to_string(i)));
         }},
        {"a folder 18 levels deep that the walk leaves and comes back to",
         [](const fs::path& tree) {
             const fs::path level = makeChain(tree, 18, 0);
             for (int i = 0; i < 2000; ++i)
                 touch(level / ("file-" + std::to_string(i)));
             for (int i = 0; i < 20; ++i) {
                 fs::create_directories(level / ("sub-" + std::to_string(i)) / "deeper");
                 touch(level / ("sub-" + std::to_string(i)) / "deeper" / "x");
             }
         }},
        {"a tree 40 levels deep", [](const fs::path& tree) { makeChain(tree, 40, 2); }},
    };
    std::string skipped;
    for (const Kind kind : {Kind::fuse, Kind::lowerLayer}) {
        for (const Shape& shape : shapes) {
            const std::string label = std::string(nameOf(kind)) + ", " + shape.what;
            TempRoot root;
            Place place(kind, root, [&](const fs::path& at) { shape.make(at / "Tree"); });
            if (!place.failure().empty()) {
                skipped += label + ": " + place.failure() + "; ";
                continue;
            }
            const std::error_code ec = removeTree(place.folder());
            EXPECT_FALSE(ec) << label << ": " << ec.message();
            EXPECT_FALSE(fs::exists(place.folder() / "Tree")) << label;
        }
    }
    if (!skipped.empty()) GTEST_SKIP() << skipped;
}

// Going back up to a level it had closed, the walk opens it once, from the level below it: its
// opens grow with the tree, not with the square of its depth.
TEST(FolderEmptierTest, AWalksOpensGrowWithTheTreeNotWithItsDepthSquared) {
    struct Shape {
        const char* what;
        std::function<int(const fs::path& tree)> make; // gives the folders made
    };
    const Shape shapes[] = {
        {"a chain 500 levels deep with 2 files a level",
         [](const fs::path& tree) {
             makeChain(tree, 500, 2);
             return 501;
         }},
        {"a chain 16 levels deep above a 4-way tree 6 levels deep",
         [](const fs::path& tree) {
             int folders = 16;
             makeWideTree(makeChain(tree, 16, 1), 6, 4, folders);
             return folders;
         }},
    };
    for (const Shape& shape : shapes) {
        TempRoot root;
        const fs::path holder = root.makeFolder("/Users/u/Library/Caches");
        const int folders = shape.make(holder / "Tree");
        FileDescriptor parent(::open(holder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        FileDescriptor top(::openat(parent.get(), "Tree", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat st {};
        ASSERT_EQ(::fstat(top.get(), &st), 0);
        gOpens = 0;
        const FolderDescriptor::Removal how{};
        const std::error_code ec = FolderEmptier(countedOpen, st.st_dev, how)
                                       .remove(parent.get(), "Tree", st.st_ino, std::move(top));
        EXPECT_FALSE(ec) << shape.what << ": " << ec.message();
        EXPECT_FALSE(fs::exists(holder / "Tree")) << shape.what;
        EXPECT_LE(gOpens, 2 * folders)
            << shape.what << ": " << gOpens << " opens for " << folders << " folders";
    }
}
