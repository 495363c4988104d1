/*
 * Runs FolderDescriptor against real trees built in a temporary root, then checks through plain
 * paths what was opened, moved, removed or left. The tests go from opening paths and links,
 * through acting on single items, to whole removals that meet mounts, great depth, many entries
 * and other owners. Removals report each entry through a callback, which the tests use to count
 * entries, to sample descriptors and heap, and to change the tree or hold the walk at a chosen
 * entry. Cases that need other owners or mounts run only as root.
 */
#include "platform/foundation/FolderDescriptor.hpp"

#include "tests/support/TempRoot.hpp"
#include "tests/support/Unprivileged.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <malloc.h>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {
// Whether the folder open at fd is the one at path.
bool isFolder(const FolderDescriptor& folder, const fs::path& path) {
    struct stat a {
    }, b{};
    // Device and inode together identify a folder whatever path led to it, so this still tells the
    // truth when a name has been given to another folder. The stat of the path follows links, so
    // the path may itself be a link to the folder.
    return folder.valid() && ::fstat(folder.get(), &a) == 0 && ::stat(path.c_str(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The descriptors this process holds now.
std::size_t openDescriptors() {
    std::size_t n = 0;
    // The iterator has the listed folder open itself, so the count is one higher than without the
    // call. The difference of two counts is not affected.
    for ([[maybe_unused]] const auto& fd : fs::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

// Makes a file of its own inside an open folder.
void touchAt(int folder, const std::string& name) {
    const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
}

// Folders `depth` deep below `top`, each named "d"; with `files`, each level holds a file too, and
// with `sides` two small folders beside the next level. Made level by level through descriptors.
void makeChain(const fs::path& top, int depth, bool files, bool sides) {
    // One level is open at a time, so depth costs no descriptors here. With depth 3 and files, the
    // result is top/d/d/d with an "f" in top, top/d and top/d/d; the deepest folder stays empty. A
    // level that can't be opened gives -1 and ends the loop.
    int folder = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < depth && folder >= 0; ++level) {
        if (files) touchAt(folder, "f");
        for (const char* side : {"s1", "s2"}) {
            if (!sides) break;
            ::mkdirat(folder, side, 0755);
            const int fd = ::openat(folder, side, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            touchAt(fd, "x");
            ::close(fd);
        }
        ::mkdirat(folder, "d", 0755);
        const int next = ::openat(folder, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(folder);
        folder = next;
    }
    if (folder >= 0) ::close(folder);
}

// What the heap of this process holds now, small blocks and mapped ones.
std::size_t heapInUse() {
    // Large blocks are mapped on their own and are not part of uordblks. Without hblkhd, one big
    // buffer holding a whole listing would not show up.
    const struct mallinfo2 m = ::mallinfo2();
    return m.uordblks + m.hblkhd;
}
} // namespace

TEST(FolderDescriptorTest, OpensPlainPathsAndRefusesWhatCouldNameAnotherFolder) {
    TempRoot root;
    root.makeFolder("/A/B");
    root.writeFile("/A/file", "x");
    const std::string base = root.path().string();
    struct Case {
        std::string path;
        std::errc error; // std::errc{} when the folder opens
    };
    // Repeated and trailing slashes are accepted, but "." and ".." are refused even where they
    // lead to a real folder. The last path is built with a length of 4 to keep its zero byte: a C
    // call would stop there and open "/A", which exists, so it has to be refused before it reaches
    // the system.
    const Case cases[] = {
        {base + "/A/B", std::errc{}},
        {base + "//A///B/", std::errc{}},
        {"/", std::errc{}},
        {base + "/A/file/B", std::errc::not_a_directory},
        {base + "/A/file", std::errc::not_a_directory},
        {base + "/A/none", std::errc::no_such_file_or_directory},
        {base + "/A/B/..", std::errc::invalid_argument},
        {base + "/A/./B", std::errc::invalid_argument},
        {"relative/A", std::errc::invalid_argument},
        {"", std::errc::invalid_argument},
        {base + std::string("/A\0B", 4), std::errc::invalid_argument},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty descriptor, so a valid one afterwards can only come from
        // this open.
        FolderDescriptor folder;
        const std::error_code ec = FolderDescriptor::open(c.path, folder);
        if (c.error == std::errc{}) {
            EXPECT_FALSE(ec) << c.path << ": " << ec.message();
        } else {
            EXPECT_EQ(ec, c.error) << c.path << ": " << ec.message();
        }
        EXPECT_EQ(folder.valid(), c.error == std::errc{}) << c.path;
    }
    FolderDescriptor folder;
    std::string name;
    // The trailing slash doesn't count as an empty last name: "/A/B/" splits into the open folder
    // "/A" and the name "B".
    ASSERT_FALSE(FolderDescriptor::openParent(base + "/A/B/", folder, name));
    EXPECT_EQ(name, "B");
    EXPECT_TRUE(isFolder(folder, root / "/A"));
    // The root has no last name to split off, so there is no parent and name pair to give.
    EXPECT_EQ(FolderDescriptor::openParent("/", folder, name), std::errc::invalid_argument);
}

TEST(FolderDescriptorTest, FollowsOnlyLinksNoUserCanHavePlanted) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can own the links this tells apart";
    // The link "/L" in a folder "/Holder", to the real folder "/Real/Target".
    struct Case {
        const char* label;
        bool userLink;   // the link belongs to the unprivileged account
        bool userHolder; // the folder holding the link does
        mode_t holderMode;
        const char* target;
        bool followed;
    };
    // The first two rows show that relative and absolute targets both work. Each row after them
    // changes one thing from the first: who owns the link, who owns its folder, or that folder's
    // mode. The sticky row is refused too, because anyone can still create a new link in such a
    // folder.
    const Case cases[] = {
        {"root's link in root's closed folder", false, false, 0755, "../Real/Target", true},
        {"absolute target", false, false, 0755, "", true},
        {"a user's link", true, false, 0755, "../Real/Target", false},
        {"root's link in a user's folder", false, true, 0755, "../Real/Target", false},
        {"in a folder others may write", false, false, 0757, "../Real/Target", false},
        {"in a folder the group may write", false, false, 0775, "../Real/Target", false},
        {"in a sticky folder anyone may write", false, false, 01777, "../Real/Target", false},
    };
    for (const auto& c : cases) {
        TempRoot root;
        // The temporary root gets a mode that neither group nor others can write, so that only the
        // link and its holder vary between cases.
        fs::permissions(root.path(), fs::perms(0755));
        root.makeFolder("/Real/Target/Inner");
        const fs::path holder = root.makeFolder("/Holder");
        // An empty target in the table stands for the absolute path, which is known only once this
        // case's root exists. The relative one starts from "/Holder", so "../Real/Target" leads to
        // "/Real/Target"; the ".." that is refused in a caller's path is accepted inside a link
        // that is followed.
        const std::string target = *c.target ? c.target : (root / "/Real/Target").string();
        fs::create_directory_symlink(target, holder / "L");
        if (c.userLink) {
            // lchown changes the link itself. chown would follow it and change the owner of the
            // target folder, leaving the link with root.
            ASSERT_EQ(::lchown((holder / "L").c_str(), unprivileged::uid, unprivileged::gid), 0);
        }
        if (c.userHolder) {
            ASSERT_EQ(::chown(holder.c_str(), unprivileged::uid, unprivileged::gid), 0);
        }
        ::chmod(holder.c_str(), c.holderMode);
        FolderDescriptor folder;
        const std::error_code ec = FolderDescriptor::open((holder / "L/Inner").string(), folder);
        if (c.followed) {
            EXPECT_FALSE(ec) << c.label << ": " << ec.message();
            EXPECT_TRUE(isFolder(folder, root / "/Real/Target/Inner")) << c.label;
        } else {
            EXPECT_EQ(ec, std::errc::too_many_symbolic_link_levels) << c.label << ": " << ec.message();
            EXPECT_FALSE(folder.valid()) << c.label;
        }
    }
}

// The descriptor stays bound to the folder it opened, so moving that folder or reusing its old
// path must not redirect a later stat or removal.
TEST(FolderDescriptorTest, ActsOnTheOpenFolderWhateverTakesItsName) {
    TempRoot root;
    root.writeFile("/A/B/item", "mine");
    root.writeFile("/Other/item", "other");
    FolderDescriptor folder;
    ASSERT_FALSE(FolderDescriptor::open((root / "/A/B").string(), folder));
    // The folder is moved away and a link to another one takes its name.
    fs::rename(root / "/A/B", root / "/A/Moved");
    fs::create_directory_symlink(root / "/Other", root / "/A/B");
    struct stat st {};
    ASSERT_FALSE(folder.stat("item", st));
    // "mine" has 4 bytes and "other" has 5, so the size tells which of the two items was looked
    // at.
    EXPECT_EQ(st.st_size, 4);
    EXPECT_FALSE(folder.removeItem("item"));
    EXPECT_FALSE(fs::exists(root / "/A/Moved/item"));
    EXPECT_TRUE(fs::exists(root / "/Other/item"));
}

TEST(FolderDescriptorTest, RemovesFoldersWithinTheirOwnDescriptorAndNeverFollowsALink) {
    TempRoot root;
    root.writeFile("/Keep/kept", "kept");
    root.writeFile("/A/Tree/a/b/c/file", "x");
    root.writeFile("/A/Tree/top", "y");
    fs::create_directory_symlink(root / "/Keep", root / "/A/Tree/a/link");
    fs::create_symlink(root / "/Keep/kept", root / "/A/Tree/fileLink");
    FolderDescriptor folder;
    ASSERT_FALSE(FolderDescriptor::open((root / "/A").string(), folder));
    int entries = 0;
    // The eight calls are for Tree, a, b, c, file, link, top and fileLink. Each link counts as one
    // entry and is removed as a link; entering "link" would have added a call for "kept" and
    // deleted it.
    EXPECT_FALSE(folder.removeItem("Tree", [&] { ++entries; }));
    EXPECT_FALSE(fs::exists(root / "/A/Tree"));
    EXPECT_EQ(entries, 8) << "the item and each entry below it";
    EXPECT_TRUE(fs::exists(root / "/Keep/kept"));
    EXPECT_EQ(folder.removeItem("Tree"), std::errc::no_such_file_or_directory);
    EXPECT_EQ(folder.unlink("none"), std::errc::no_such_file_or_directory);
    root.makeFolder("/A/Dir");
    EXPECT_EQ(folder.unlink("Dir"), std::errc::is_a_directory) << "a plain unlink leaves folders";
}

// Removing "Folder" takes write access to "Closed", while emptying it takes write access to
// "Folder" alone. A removal that emptied first would delete "inner" and only then find that the
// folder has to stay, so the refusal must come before anything inside is touched.
TEST(FolderDescriptorTest, AFolderIsNotEmptiedWhenItCouldNotBeRemovedAfterwards) {
    TempRoot root;
    root.writeFile("/Closed/Folder/inner", "x");
    unprivileged::share(root.path(), root / "/Closed/Folder", true);
    ::chmod((root / "/Closed").c_str(), 0755);
    // The lambda reports by the text it returns, empty when all went as expected, and the
    // expectation is made outside it on that text.
    const std::string failure = unprivileged::run([&]() -> std::string {
        FolderDescriptor folder;
        if (FolderDescriptor::open((root / "/Closed").string(), folder)) return "cannot open";
        if (folder.removeItem("Folder") != std::errc::permission_denied) return "the removal was not refused";
        return "";
    });
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(fs::exists(root / "/Closed/Folder/inner")) << "nothing inside was removed";
}

TEST(FolderDescriptorTest, MovesBetweenOpenFoldersNeverOverAnItemOrThroughALink) {
    TempRoot root;
    root.writeFile("/From/item", "item");
    root.writeFile("/From/twin", "new");
    root.writeFile("/To/twin", "old");
    FolderDescriptor from, to;
    ASSERT_FALSE(FolderDescriptor::open((root / "/From").string(), from));
    ASSERT_FALSE(FolderDescriptor::open((root / "/To").string(), to));
    EXPECT_FALSE(from.moveItem("item", to, "item"));
    EXPECT_TRUE(fs::exists(root / "/To/item"));
    // A plain rename would silently replace the "twin" already in "/To". Here the name being taken
    // has to be an error.
    EXPECT_EQ(from.moveItem("twin", to, "twin"), std::errc::file_exists);
    EXPECT_EQ(fs::file_size(root / "/To/twin"), 3u);

    fs::create_directory_symlink(root / "/From", root / "/To/link");
    FolderDescriptor through;
    // The link leads to a real folder, yet opening it by name inside an open folder gives
    // not_a_directory, as the link itself is judged and not its target.
    EXPECT_EQ(to.openFolder("link", through), std::errc::not_a_directory);
    EXPECT_FALSE(to.makeFolder("Made", 0755));
    // Opening "Made" shows that what was created is a real folder. Creating it a second time is an
    // error, not a quiet success, so a caller can tell its own new folder from one already there.
    EXPECT_FALSE(to.openFolder("Made", through));
    EXPECT_EQ(to.makeFolder("Made", 0755), std::errc::file_exists);

    fs::create_symlink(root / "/To/twin", root / "/From/fileLink");
    FileDescriptor file;
    struct stat st {};
    EXPECT_EQ(from.openRegularFile("fileLink", O_WRONLY, file, st), std::errc::too_many_symbolic_link_levels);
    // "twin" still opens in "/From", which also shows that the refused move left its source in
    // place.
    EXPECT_FALSE(from.openRegularFile("twin", O_RDONLY, file, st));
    EXPECT_TRUE(file.valid());
}

namespace {
// The result is 0 only when the command ran and succeeded; any other value covers both a failing
// tool and a missing one. The output is dropped, so a caller's message has to say which step
// failed.
int runTool(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
}

// Whether a thread blocked in opening a FIFO's other end is let through within a while.
class WaitingPeer {
public:
    // A blocking open of one end of a FIFO returns only when some process opens the other end. The
    // flag therefore turns true as soon as anyone opens that end, even if they close it again at
    // once.
    WaitingPeer(const fs::path& fifo, int flags)
        : thread_([this, fifo, flags] {
              const int fd = ::open(fifo.c_str(), flags | O_CLOEXEC);
              opened_ = true;
              if (fd >= 0) ::close(fd);
          }) {}
    // The join waits for the blocked open to return, so whoever owns a peer must open the other
    // end before the peer is destroyed. Otherwise the test hangs here.
    ~WaitingPeer() { thread_.join(); }
    // Sleeps for the whole wait before it reads the flag, even if the peer got through early. The
    // caller expects false, and that means something only after the full time has passed.
    bool openedWithin(std::chrono::milliseconds wait) const {
        std::this_thread::sleep_for(wait);
        return opened_;
    }

private:
    // Members are built in the order they are declared, so the flag must stay above the thread.
    // The other way round, the thread could set it before it is initialised, and the true would be
    // lost.
    std::atomic<bool> opened_{false};
    std::thread thread_;
};
} // namespace

// The type of an item has to be known before it is opened for use, because for a FIFO the open
// alone already affects other processes.
TEST(FolderDescriptorTest, OnlyARegularFileIsEverOpenedForTheCaller) {
    TempRoot root;
    root.writeFile("/A/file", "data");
    root.writeFile("/Other/target", "not this");
    fs::create_symlink(root / "/Other/target", root / "/A/link");
    root.makeFolder("/A/folder");
    ASSERT_EQ(::mkfifo((root / "/A/fifo").c_str(), 0666), 0);
    FolderDescriptor folder;
    ASSERT_FALSE(FolderDescriptor::open((root / "/A").string(), folder));

    FileDescriptor fd;
    struct stat st {};
    ASSERT_FALSE(folder.openRegularFile("file", O_RDONLY, fd, st));
    EXPECT_EQ(fd.read(100), "data");
    EXPECT_EQ(st.st_size, 4);
    struct Case {
        const char* name;
        std::errc error;
    };
    const Case cases[] = {{"link", std::errc::too_many_symbolic_link_levels},
                          {"folder", std::errc::is_a_directory},
                          {"fifo", std::errc::invalid_argument},
                          {"none", std::errc::no_such_file_or_directory}};
    // Each name is tried for reading and for writing, as the system treats them differently: a
    // plain open of a folder fails for writing but succeeds for reading. The same error is
    // expected for both, so the answer may not depend on the access asked for.
    for (const auto& c : cases)
        for (int flags : {O_RDONLY, O_WRONLY}) {
            FileDescriptor other;
            EXPECT_EQ(folder.openRegularFile(c.name, flags, other, st), c.error) << c.name;
            EXPECT_FALSE(other.valid()) << c.name;
        }

    // Opening a FIFO would let through whoever waits at its other end, were it only for a moment.
    for (int flags : {O_RDONLY, O_WRONLY}) {
        // The peer takes the end opposite to the one asked for: with O_RDONLY it waits as a
        // writer, which a reader would release. On the same side, the two would never meet and the
        // check would prove nothing.
        WaitingPeer peer(root / "/A/fifo", flags == O_RDONLY ? O_WRONLY : O_RDONLY);
        FileDescriptor other;
        EXPECT_TRUE(folder.openRegularFile("fifo", flags, other, st));
        EXPECT_FALSE(peer.openedWithin(std::chrono::milliseconds(200)))
            << "the FIFO was opened, flags " << flags;
        // Let the peer go.
        FileDescriptor release(::open((root / "/A/fifo").c_str(),
                                      (flags == O_RDONLY ? O_RDONLY : O_WRONLY) | O_NONBLOCK | O_CLOEXEC));
    }
}

// A folder is closed when neither it nor a folder above it can be changed by others. The sticky
// case still counts as closed, since in such a folder only the owner of an entry, the owner of the
// folder or root can rename or delete the entry, so the existing subfolder can't be swapped.
TEST(FolderDescriptorTest, OnlyFoldersThatRootAloneCanChangeAreClosed) {
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* what;
        const char* folder; // the folder changed, below the temporary root
        mode_t mode;
        bool othersOwn;
        bool closed;
    };
    const Case cases[] = {
        {"every folder closed", "/Library", 0755, false, true},
        {"a folder others may write", "/Library", 0777, false, false},
        {"a folder its group may write", "/Library/LaunchDaemons", 0775, false, false},
        {"a sticky folder others may write", "/Library", 01777, false, true},
        {"another user's folder above", "/Library", 0755, true, false},
        {"another user's folder itself", "/Library/LaunchDaemons", 0755, true, false},
    };
    for (const auto& c : cases) {
        // Giving a folder to another user takes root, so those rows are left out for other
        // accounts. The rows that only change a mode run for everyone.
        if (c.othersOwn && !root) continue;
        TempRoot temp;
        const fs::path folder = temp.makeFolder("/Library/LaunchDaemons");
        // Both folders start from a known mode, so the one changed below is the only thing that
        // can make a case fail to be closed.
        ASSERT_EQ(::chmod((temp / "/Library").c_str(), 0755), 0);
        ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
        const fs::path changed = temp / c.folder;
        ASSERT_EQ(::chmod(changed.c_str(), c.mode), 0);
        if (c.othersOwn) {
            ASSERT_EQ(::chown(changed.c_str(), unprivileged::uid, unprivileged::gid), 0);
        }
        FolderDescriptor open;
        std::string refused;
        const std::error_code ec = FolderDescriptor::openClosed(folder.string(), open, &refused);
        EXPECT_EQ(!ec, c.closed) << c.what;
        if (c.closed) {
            EXPECT_TRUE(isFolder(open, folder)) << c.what;
        } else {
            EXPECT_EQ(ec, std::errc::operation_not_permitted) << c.what;
            // The path reported is the folder at fault, not the one asked for. When "/Library" is
            // the changed folder, opening "/Library/LaunchDaemons" must name "/Library".
            EXPECT_EQ(refused, changed.string()) << c.what;
        }
        EXPECT_FALSE(FolderDescriptor::open(folder.string(), open))
            << "an ordinary open asks nothing, " << c.what;
    }
}

TEST(FolderDescriptorTest, ARemovalStaysOnTheFileSystemItStartedOn) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting needs root";
    struct Case {
        const char* what;
        const char* mount;
    };
    // A bind mount of the same file system has the same device number as the tree around it, so
    // comparing devices can't find it. The second row is there to show that such a mount stops the
    // walk as well.
    const Case cases[] = {{"another file system", "mount -t tmpfs -o size=1m tmpfs"},
                          {"a bind mount of this one", "mount --bind"}};
    for (const auto& c : cases) {
        TempRoot root;
        root.writeFile("/Elsewhere/precious", "keep me");
        root.writeFile("/A/Tree/top", "y");
        root.writeFile("/A/Tree/a/b/file", "x");
        const fs::path point = root.makeFolder("/A/Tree/a/Mounted");
        // The tmpfs command already ends with its source, so nothing is added. The bind mount
        // needs the folder to show, giving "mount --bind", then the path of "/Elsewhere", then the
        // mount point.
        const std::string source = std::string(c.mount).find("tmpfs") != std::string::npos
                                       ? ""
                                       : (root / "/Elsewhere").string() + " ";
        ASSERT_EQ(runTool(std::string(c.mount) + " " + source + point.string()), 0) << c.what;
        // A new tmpfs is empty and needs a file to lose, while the bind mount already shows the
        // one in "/Elsewhere".
        if (source.empty()) std::ofstream(point / "precious") << "keep me";
        FolderDescriptor folder;
        ASSERT_FALSE(FolderDescriptor::open((root / "/A").string(), folder));
        const std::error_code ec = folder.removeItem("Tree");
        // This has to be read while the mount is in place, because after the umount the path leads
        // to the empty folder underneath. The results are kept in variables and judged only after
        // the umount, so a failed expectation doesn't leave the mount behind.
        const bool kept = fs::exists(point / "precious");
        // A mount point the item itself is: not entered either.
        FolderDescriptor tree;
        std::error_code itself;
        // "/A/Tree/a" is still there because the mount point inside it kept it from being removed.
        // If it can't be opened, the error stays empty and the check for cross_device_link fails.
        if (!FolderDescriptor::open((root / "/A/Tree/a").string(), tree)) itself = tree.removeItem("Mounted");
        const bool keptToo = fs::exists(point / "precious");
        EXPECT_EQ(runTool("umount " + point.string()), 0) << c.what;
        EXPECT_EQ(ec, std::errc::cross_device_link) << c.what;
        EXPECT_TRUE(kept) << "the removal went into " << c.what;
        EXPECT_EQ(itself, std::errc::cross_device_link) << c.what;
        EXPECT_TRUE(keptToo) << "the mount point was emptied, " << c.what;
        EXPECT_TRUE(fs::exists(root / "/Elsewhere/precious")) << c.what;
        // The mount makes the removal report an error but doesn't end it: the entries around the
        // mount go, in whatever order the listing gives them.
        EXPECT_FALSE(fs::exists(root / "/A/Tree/top")) << "what is on this file system goes, " << c.what;
        EXPECT_FALSE(fs::exists(root / "/A/Tree/a/b")) << c.what;
    }
}

// However deep the tree, a walk holds a few descriptors: the levels below the first ones are
// opened again as the walk comes back to them, and each goes on where its listing was left.
TEST(FolderDescriptorTest, AWalkHoldsAFewDescriptorsHoweverDeepTheTree) {
    struct Case {
        const char* what;
        int depth;
        bool sides;
    };
    // The first tree has one file and one folder in each level. The second has two more folders
    // per level, so a level opened again on the way back can still have entries to remove, and
    // losing its place would show.
    const Case cases[] = {{"a tree 500 levels deep", 500, false},
                          {"a tree 120 levels deep with folders beside each level", 120, true}};
    for (const auto& c : cases) {
        TempRoot root;
        const fs::path top = root.makeFolder("/A/Tree");
        makeChain(top, c.depth, true, c.sides);
        FolderDescriptor folder;
        ASSERT_FALSE(FolderDescriptor::open((root / "/A").string(), folder));
        const std::size_t before = openDescriptors();
        std::size_t most = before;
        // The count is taken at every entry, on the way through the tree, so the peak is caught
        // and not just what is open at the end.
        EXPECT_FALSE(folder.removeItem("Tree", [&] { most = std::max(most, openDescriptors()); })) << c.what;
        EXPECT_FALSE(fs::exists(top)) << c.what;
        // The bound is the same 32 for 500 levels and for 120, so it fails for any walk that keeps
        // one descriptor per level.
        EXPECT_LE(most - before, 32u) << c.what;
    }
}

// Below the levels a walk holds, it opens a folder again by its name when it comes back to it:
// whatever another process has put at that name meanwhile is not the folder it was in, and it is
// left with all it holds.
TEST(FolderDescriptorTest, AFolderOpenedAgainIsTheOneTheWalkWasIn) {
    TempRoot root;
    const fs::path top = root.makeFolder("/A/Tree");
    makeChain(top, 80, false, false);
    fs::path moved = top;
    for (int level = 0; level < 40; ++level)
        moved /= "d";
    root.writeFile("/Other/precious", "keep me");
    // The replacement has a "d" as well, the very name the walk went through. A walk that trusted
    // names would find what it expects there and empty it.
    root.writeFile("/Other/d/deeper", "keep me too");
    FolderDescriptor folder;
    ASSERT_FALSE(FolderDescriptor::open((root / "/A").string(), folder));
    int entries = 0;
    // Each level holds one entry: the 62nd call comes as the walk works in the 60th level, below
    // the folder that is then moved away and replaced.
    const std::error_code ec = folder.removeItem("Tree", [&] {
        // Call 1 is for Tree itself and call 2 for the first "d", so call 62 is for the 61st "d",
        // an entry of the 60th. The folder moved away is the 40th, 20 levels above, which the walk
        // will have to open again by name on its way back.
        if (++entries != 62) return;
        fs::rename(moved, root / "/Moved");
        fs::rename(root / "/Other", moved);
    });
    ASSERT_GE(entries, 62);
    // The mismatch must surface as an error and not as a finished removal, as the folders above
    // the swapped one can't be emptied.
    EXPECT_EQ(ec, ItemStamp::changed());
    EXPECT_TRUE(fs::exists(moved / "precious"));
    EXPECT_TRUE(fs::exists(moved / "d/deeper"));
}

// A folder of many entries is read and emptied a batch at a time: what the walk holds does not
// grow with the number of entries.
TEST(FolderDescriptorTest, AFolderOfManyEntriesIsNeverListedWhole) {
    TempRoot root;
    const fs::path many = root.makeFolder("/A/Many");
    const int fd = ::open(many.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Each name has 26 characters and up to five digits, so the 40000 names come to about 1.2
    // million bytes. That is several times the growth allowed below, and a full listing can't pass
    // unnoticed.
    constexpr int kEntries = 40000;
    for (int i = 0; i < kEntries; ++i)
        touchAt(fd, "an-entry-with-a-long-name-" + std::to_string(i));
    ::close(fd);
    FolderDescriptor folder;
    ASSERT_FALSE(FolderDescriptor::open((root / "/A").string(), folder));
    const std::size_t before = heapInUse();
    std::size_t most = before;
    int entries = 0;
    EXPECT_FALSE(folder.removeItem("Many", [&] {
        ++entries;
        most = std::max(most, heapInUse());
    }));
    // The extra call is for "Many" itself.
    EXPECT_EQ(entries, kEntries + 1);
    EXPECT_FALSE(fs::exists(many));
    // The names alone take more than a megabyte.
    EXPECT_LT(most - before, 256u * 1024);
}

// Root removing a folder for a user goes below it only into folders that no user but that one and
// root can change, and leaves whatever a third user owns: each such entry stays whole, is named,
// and keeps the folder listed. For root itself, the removal takes what root may.
TEST(FolderDescriptorTest, ForARequesterRootGoesOnlyWhereNoThirdUserCanChangeAnything) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give the entries other owners";
    // These are numeric ids given straight to chown, so no account has to exist for the third
    // user.
    constexpr uid_t alice = unprivileged::uid, eve = 4002, root = 0;
    struct Case {
        const char* what;
        const char* name; // an entry of the folder removed
        bool isFolder;
        uid_t owner;
        mode_t mode;
        bool empty; // a folder holds a file of its owner's otherwise
        bool stays;
    };
    // The rows come in pairs that differ in one respect. An anyone-writable folder stays when full
    // but goes when empty, as it needn't be entered; a third user's folder stays even when empty.
    // The sticky bit excuses an anyone-writable folder of the requester's but not one of root's.
    const Case cases[] = {
        {"the requester's folder", "mine", true, alice, 0755, false, false},
        {"root's folder", "roots", true, root, 0755, false, false},
        {"a folder its group may change", "group", true, alice, 0775, false, true},
        {"a folder anyone may change", "world", true, alice, 0777, false, true},
        {"an empty folder anyone may change", "emptyWorld", true, alice, 0777, true, false},
        {"the requester's sticky folder", "sticky", true, alice, 01777, false, false},
        {"root's sticky folder, swapped in for one of the requester's", "tmp", true, root, 01777, false,
         true},
        {"a third user's folder", "eves", true, eve, 0755, false, true},
        {"a third user's empty folder", "evesEmpty", true, eve, 0755, true, true},
        {"a third user's file", "eve.txt", false, eve, 0644, false, true},
        {"root's file", "root.txt", false, root, 0644, false, false},
    };
    TempRoot temp;
    const fs::path top = temp.makeFolder("/Users/alice/D");
    // An ASSERT in a lambda returns from the lambda alone. The call is therefore wrapped in
    // ASSERT_NO_FATAL_FAILURE, or the test would go on with a half-built tree.
    const auto make = [&] {
        for (const auto& c : cases) {
            const fs::path entry = top / c.name;
            if (c.isFolder) {
                fs::create_directory(entry);
                if (!c.empty) {
                    temp.writeFile("/Users/alice/D/" + std::string(c.name) + "/inside", "kept");
                    ASSERT_EQ(::chown((entry / "inside").c_str(), c.owner, c.owner), 0);
                }
            } else {
                temp.writeFile("/Users/alice/D/" + std::string(c.name), "kept");
            }
            ASSERT_EQ(::chown(entry.c_str(), c.owner, c.owner), 0);
            ASSERT_EQ(::chmod(entry.c_str(), c.mode), 0);
        }
        ASSERT_EQ(::chown(top.c_str(), alice, alice), 0);
    };
    ASSERT_NO_FATAL_FAILURE(make());
    FolderDescriptor folder;
    ASSERT_FALSE(FolderDescriptor::open((temp / "/Users/alice").string(), folder));
    ItemStamp seen;
    ASSERT_FALSE(folder.look("D", seen));
    std::vector<std::string> left;
    // The three parts are a call for each entry, unused here, the user the removal is for, and a
    // call for each entry left behind. The last gets the path below the removed folder and whether
    // it is a folder; the slash added here keeps that second fact in the comparison.
    FolderDescriptor::Removal how{{}, alice, [&](const std::string& below, bool isFolder) {
                                      left.push_back(below + (isFolder ? "/" : ""));
                                  }};
    EXPECT_TRUE(folder.removeSeen("D", seen, how)) << "the folder stays, and says so";
    std::vector<std::string> named;
    for (const auto& c : cases) {
        EXPECT_EQ(fs::exists(fs::symlink_status(top / c.name)), c.stays) << c.what;
        const fs::path kept = c.isFolder ? top / c.name / "inside" : top / c.name;
        if (c.stays && !c.empty) {
            EXPECT_TRUE(fs::exists(kept)) << c.what;
        }
        if (c.stays) named.push_back(std::string(c.name) + (c.isFolder ? "/" : ""));
    }
    // A listing has no fixed order, so both sides are sorted before they are compared.
    std::sort(left.begin(), left.end());
    std::sort(named.begin(), named.end());
    // Equality also rules out extra reports: "eves/" appears once, with no "eves/inside", since a
    // folder that isn't entered is named as a whole.
    EXPECT_EQ(left, named);

    // Root asking for itself removes with its own rights, as a process without a requester does.
    ASSERT_FALSE(folder.look("D", seen));
    // With root as the requester, everything the first removal left goes, whoever owns it or can
    // write to it.
    EXPECT_FALSE(folder.removeSeen("D", seen, FolderDescriptor::Removal{{}, root, {}}));
    EXPECT_FALSE(fs::exists(top));
}

// The folder listed is judged as the folders below it: when a third user can change it, nothing in
// it is taken, and it goes only when it is empty.
TEST(FolderDescriptorTest, ForARequesterAFolderAThirdUserCanChangeIsNotEntered) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give the folder other owners";
    constexpr uid_t alice = unprivileged::uid, eve = 4002;
    struct Case {
        const char* what;
        uid_t owner;
        mode_t mode;
        bool empty;
        bool stays;
    };
    // The setgid bit in 02775 changes nothing in the verdict: the group's write access is what
    // keeps the full folder, and the empty one still goes.
    const Case cases[] = {
        {"the requester's group-writable folder", alice, 02775, false, true},
        {"the requester's empty group-writable folder", alice, 02775, true, false},
        {"the requester's sticky folder", alice, 01777, false, false},
        {"root's sticky folder", 0, 01777, false, true},
        {"a third user's folder", eve, 0755, false, true},
        {"a third user's empty folder", eve, 0755, true, true},
    };
    for (const auto& c : cases) {
        TempRoot temp;
        const fs::path top = temp.makeFolder("/Users/alice/D");
        if (!c.empty) {
            // The file belongs to the requester and could be removed by itself. If it stays, that
            // is due to the folder around it.
            const fs::path mine = temp.writeFile("/Users/alice/D/mine.txt", "alice's");
            ASSERT_EQ(::chown(mine.c_str(), alice, alice), 0);
        }
        ASSERT_EQ(::chown(top.c_str(), c.owner, c.owner), 0);
        ASSERT_EQ(::chmod(top.c_str(), c.mode), 0);
        FolderDescriptor folder;
        ASSERT_FALSE(FolderDescriptor::open((temp / "/Users/alice").string(), folder));
        ItemStamp seen;
        ASSERT_FALSE(folder.look("D", seen));
        const std::error_code ec = folder.removeSeen("D", seen, FolderDescriptor::Removal{{}, alice, {}});
        // The error and the folder have to agree: an error exactly when the folder stays, so a
        // caller never takes a kept folder for a removed one.
        EXPECT_EQ(static_cast<bool>(ec), c.stays) << c.what;
        EXPECT_EQ(fs::exists(top), c.stays) << c.what;
        if (c.stays && !c.empty) {
            EXPECT_TRUE(fs::exists(top / "mine.txt")) << c.what;
        }
    }
}

// Walks for users other than root hold their levels from one share of the process's descriptors:
// eight of them deep in their trees at once leave most of what the process may open to root's own
// connections, whatever the limit it has.
TEST(FolderDescriptorTest, DeepWalksForOtherUsersLeaveMostDescriptorsFree) {
    // The shared limit is for users other than root, so a test running as root names the
    // unprivileged account. Any other user names itself.
    const uid_t requester = ::geteuid() == 0 ? unprivileged::uid : ::geteuid();
    constexpr int kWalks = 8, kDepth = 200, kGate = 150;
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    // Only the soft limit is lowered. The hard one is kept, since a process without privileges
    // could not raise it again when the test restores the old values.
    const rlimit lowered{256, limit.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    TempRoot root;
    for (int i = 0; i < kWalks; ++i)
        makeChain(root.makeFolder("/A/Tree" + std::to_string(i)), kDepth, false, false);
    std::mutex m;
    std::condition_variable cv;
    int arrived = 0;
    bool released = false;
    // Each walk writes only its own element, so the results need no lock. They are read after the
    // joins.
    std::vector<std::error_code> results(kWalks);
    std::vector<std::thread> walks;
    for (int i = 0; i < kWalks; ++i)
        walks.emplace_back([&, i] {
            FolderDescriptor folder;
            ItemStamp seen;
            if (FolderDescriptor::open((root / "/A").string(), folder) ||
                folder.look("Tree" + std::to_string(i), seen)) {
                std::lock_guard lock(m);
                // A walk that can't start still counts as arrived, or the others would be held
                // until the timeout. Its result stays empty, which looks like success, but its
                // tree is still there and the check for it at the end fails.
                ++arrived;
                cv.notify_all();
                return;
            }
            int entries = 0;
            // Each walk waits, deep in its tree, until all are there.
            const FolderDescriptor::Removal how{[&] {
                                                    // Call 150 is for the 149th "d" of 200, so the walk
                                                    // stops far below the first levels. Eight walks
                                                    // holding every level would need about 1200
                                                    // descriptors, well over the limit of 256.
                                                    if (++entries != kGate) return;
                                                    std::unique_lock lock(m);
                                                    ++arrived;
                                                    cv.notify_all();
                                                    // Waiting gives up the mutex, which lets the other
                                                    // walks arrive and the main thread count. The
                                                    // predicate also covers a release that came before
                                                    // this wait began.
                                                    cv.wait(lock, [&] { return released; });
                                                },
                                                requester,
                                                {}};
            results[static_cast<std::size_t>(i)] = folder.removeSeen("Tree" + std::to_string(i), seen, how);
        });
    std::size_t open = 0;
    {
        // A timeout here must not end the test early: returning with unjoined threads would
        // terminate the process. It is only recorded, and the walks are still released and joined
        // below.
        std::unique_lock lock(m);
        // Only a safety net for a walk that never gets there.
        EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(60), [&] { return arrived == kWalks; }));
        // The count is taken before the release, while the walks that got this far are parked in
        // their trees with their descriptors open.
        open = openDescriptors();
        released = true;
        cv.notify_all();
    }
    for (auto& walk : walks)
        walk.join();
    // The limit belongs to the whole process, so it is put back before the checks for the sake of
    // the tests that run after this one.
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    for (int i = 0; i < kWalks; ++i) {
        EXPECT_FALSE(results[static_cast<std::size_t>(i)]) << "walk " << i;
        EXPECT_FALSE(fs::exists(root / ("/A/Tree" + std::to_string(i)))) << "walk " << i;
    }
    // Half of 256 is 128, and the count covers everything the process has open, not just the
    // walks.
    EXPECT_LE(open, lowered.rlim_cur / 2) << "descriptors open while the walks were deep";
}
