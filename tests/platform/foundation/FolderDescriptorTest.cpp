#include "platform/foundation/FolderDescriptor.hpp"

#include "tests/support/TempRoot.hpp"
#include "tests/support/Unprivileged.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// Whether the folder open at fd is the one at path.
bool isFolder(const FolderDescriptor& folder, const fs::path& path) {
    struct stat a {
    }, b{};
    return folder.valid() && ::fstat(folder.get(), &a) == 0 && ::stat(path.c_str(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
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
    ASSERT_FALSE(FolderDescriptor::openParent(base + "/A/B/", folder, name));
    EXPECT_EQ(name, "B");
    EXPECT_TRUE(isFolder(folder, root / "/A"));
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
        fs::permissions(root.path(), fs::perms(0755));
        root.makeFolder("/Real/Target/Inner");
        const fs::path holder = root.makeFolder("/Holder");
        const std::string target = *c.target ? c.target : (root / "/Real/Target").string();
        fs::create_directory_symlink(target, holder / "L");
        if (c.userLink) {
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
    EXPECT_FALSE(folder.removeItem("Tree", [&] { ++entries; }));
    EXPECT_FALSE(fs::exists(root / "/A/Tree"));
    EXPECT_EQ(entries, 8) << "the item and each entry below it";
    EXPECT_TRUE(fs::exists(root / "/Keep/kept"));
    EXPECT_EQ(folder.removeItem("Tree"), std::errc::no_such_file_or_directory);
    EXPECT_EQ(folder.unlink("none"), std::errc::no_such_file_or_directory);
    root.makeFolder("/A/Dir");
    EXPECT_EQ(folder.unlink("Dir"), std::errc::is_a_directory) << "a plain unlink leaves folders";
}

TEST(FolderDescriptorTest, AFolderIsNotEmptiedWhenItCouldNotBeRemovedAfterwards) {
    TempRoot root;
    root.writeFile("/Closed/Folder/inner", "x");
    unprivileged::share(root.path(), root / "/Closed/Folder", true);
    ::chmod((root / "/Closed").c_str(), 0755);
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
    EXPECT_EQ(from.moveItem("twin", to, "twin"), std::errc::file_exists);
    EXPECT_EQ(fs::file_size(root / "/To/twin"), 3u);

    fs::create_directory_symlink(root / "/From", root / "/To/link");
    FolderDescriptor through;
    EXPECT_EQ(to.openFolder("link", through), std::errc::not_a_directory);
    EXPECT_FALSE(to.makeFolder("Made", 0755));
    EXPECT_FALSE(to.openFolder("Made", through));
    EXPECT_EQ(to.makeFolder("Made", 0755), std::errc::file_exists);

    fs::create_symlink(root / "/To/twin", root / "/From/fileLink");
    FileDescriptor file;
    struct stat st {};
    EXPECT_EQ(from.openRegularFile("fileLink", O_WRONLY, file, st), std::errc::too_many_symbolic_link_levels);
    EXPECT_FALSE(from.openRegularFile("twin", O_RDONLY, file, st));
    EXPECT_TRUE(file.valid());
}

namespace {
int runTool(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
}

// Whether a thread blocked in opening a FIFO's other end is let through within a while.
class WaitingPeer {
public:
    WaitingPeer(const fs::path& fifo, int flags)
        : thread_([this, fifo, flags] {
              const int fd = ::open(fifo.c_str(), flags | O_CLOEXEC);
              opened_ = true;
              if (fd >= 0) ::close(fd);
          }) {}
    ~WaitingPeer() { thread_.join(); }
    bool openedWithin(std::chrono::milliseconds wait) const {
        std::this_thread::sleep_for(wait);
        return opened_;
    }

private:
    std::atomic<bool> opened_{false};
    std::thread thread_;
};
} // namespace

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
    for (const auto& c : cases)
        for (int flags : {O_RDONLY, O_WRONLY}) {
            FileDescriptor other;
            EXPECT_EQ(folder.openRegularFile(c.name, flags, other, st), c.error) << c.name;
            EXPECT_FALSE(other.valid()) << c.name;
        }

    // Opening a FIFO would let through whoever waits at its other end, were it only for a moment.
    for (int flags : {O_RDONLY, O_WRONLY}) {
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
        if (c.othersOwn && !root) continue;
        TempRoot temp;
        const fs::path folder = temp.makeFolder("/Library/LaunchDaemons");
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
    const Case cases[] = {{"another file system", "mount -t tmpfs -o size=1m tmpfs"},
                          {"a bind mount of this one", "mount --bind"}};
    for (const auto& c : cases) {
        TempRoot root;
        root.writeFile("/Elsewhere/precious", "keep me");
        root.writeFile("/A/Tree/top", "y");
        root.writeFile("/A/Tree/a/b/file", "x");
        const fs::path point = root.makeFolder("/A/Tree/a/Mounted");
        const std::string source = std::string(c.mount).find("tmpfs") != std::string::npos
                                       ? ""
                                       : (root / "/Elsewhere").string() + " ";
        ASSERT_EQ(runTool(std::string(c.mount) + " " + source + point.string()), 0) << c.what;
        if (source.empty()) std::ofstream(point / "precious") << "keep me";
        FolderDescriptor folder;
        ASSERT_FALSE(FolderDescriptor::open((root / "/A").string(), folder));
        const std::error_code ec = folder.removeItem("Tree");
        const bool kept = fs::exists(point / "precious");
        // A mount point the item itself is: not entered either.
        FolderDescriptor tree;
        std::error_code itself;
        if (!FolderDescriptor::open((root / "/A/Tree/a").string(), tree)) itself = tree.removeItem("Mounted");
        const bool keptToo = fs::exists(point / "precious");
        EXPECT_EQ(runTool("umount " + point.string()), 0) << c.what;
        EXPECT_EQ(ec, std::errc::cross_device_link) << c.what;
        EXPECT_TRUE(kept) << "the removal went into " << c.what;
        EXPECT_EQ(itself, std::errc::cross_device_link) << c.what;
        EXPECT_TRUE(keptToo) << "the mount point was emptied, " << c.what;
        EXPECT_TRUE(fs::exists(root / "/Elsewhere/precious")) << c.what;
        EXPECT_FALSE(fs::exists(root / "/A/Tree/top")) << "what is on this file system goes, " << c.what;
        EXPECT_FALSE(fs::exists(root / "/A/Tree/a/b")) << c.what;
    }
}
