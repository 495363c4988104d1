#include "platform/foundation/FileManager.hpp"

#include "platform/foundation/FolderDescriptor.hpp"
#include "tests/support/BirthlessMount.hpp"
#include "tests/support/MountNamespace.hpp"
#include "tests/support/ListedStamp.hpp"
#include "tests/support/NameSwap.hpp"
#include "tests/support/RemadeItem.hpp"
#include "tests/support/TempRoot.hpp"
#include "tests/support/Unprivileged.hpp"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
FileManager& fm() {
    return FileManager::defaultManager();
}

// Folders nested below `top` until their full path passes `length` bytes, made one level at a time
// relative to the last one (a whole path that long cannot be given to the kernel), with a file of
// `size` bytes in the deepest and one beside each level; returns the bytes written.
std::int64_t nestBeyond(const fs::path& top, std::size_t length, std::size_t size) {
    fs::create_directories(top);
    int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const std::string name(200, 'n');
    std::int64_t written = 0;
    auto write = [&](const char* file, std::size_t bytes) {
        int out = ::openat(fd, file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        std::string data(bytes, 'x');
        if (::write(out, data.data(), data.size()) == static_cast<ssize_t>(bytes)) written += bytes;
        ::close(out);
    };
    for (std::size_t depth = top.string().size(); depth <= length; depth += name.size() + 1) {
        write("beside", 3);
        ::mkdirat(fd, name.c_str(), 0755);
        int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    write("deep", size);
    ::close(fd);
    return written;
}
} // namespace

TEST(FileManagerTest, ExistenceFollowsTheLastLink) {
    TempRoot root;
    auto file = root.writeFile("/f", 1);
    auto dir = root.makeFolder("/d");
    fs::create_symlink(dir, root.path() / "to-dir");
    fs::create_symlink(root.path() / "gone", root.path() / "dangling");
    bool isDir = true;
    EXPECT_TRUE(fm().fileExists(file.string(), isDir));
    EXPECT_FALSE(isDir);
    EXPECT_TRUE(fm().fileExists(dir.string(), isDir));
    EXPECT_TRUE(isDir);
    EXPECT_TRUE(fm().fileExists((root.path() / "to-dir").string(), isDir));
    EXPECT_TRUE(isDir);
    EXPECT_FALSE(fm().fileExists((root.path() / "dangling").string()));
    EXPECT_FALSE(fm().fileExists((root.path() / "missing").string()));
    EXPECT_FALSE(fm().fileExists(""));
}

TEST(FileManagerTest, LinksAreToldApartAndResolvedOnTheWayAndAtTheEnd) {
    TempRoot root;
    const fs::path top = fs::canonical(root.path());
    auto file = root.writeFile("/real/f", 1);
    fs::create_symlink(top / "real", top / "via");
    fs::create_symlink(file, top / "to-file");
    fs::create_symlink(top / "gone", top / "dangling");
    EXPECT_TRUE(fm().isSymbolicLink((top / "to-file").string()));
    EXPECT_TRUE(fm().isSymbolicLink((top / "dangling").string()));
    EXPECT_FALSE(fm().isSymbolicLink((top / "via/f").string())) << "a link on the way is not the item";
    EXPECT_FALSE(fm().isSymbolicLink(file.string()));
    EXPECT_FALSE(fm().isSymbolicLink(""));
    EXPECT_EQ(fm().resolvingSymlinksInPath((top / "via/f").string()), (top / "real/f").string());
    EXPECT_EQ(fm().resolvingSymlinksInPath((top / "to-file").string()), (top / "real/f").string());
    EXPECT_EQ(fm().resolvingSymlinksInPath((top / "real/../real/./f").string()), (top / "real/f").string());
    EXPECT_EQ(fm().resolvingSymlinksInPath((top / "dangling").string()), std::nullopt);
    EXPECT_EQ(fm().resolvingSymlinksInPath(""), std::nullopt);
}

TEST(FileManagerTest, AStampTellsVersionsOfAFileApart) {
    TempRoot root;
    auto file = root.writeFile("/theme.plist", 10);
    const auto first = fm().stampOfItem(file.string());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size, 10);
    EXPECT_EQ(fm().stampOfItem(file.string()), first) << "the same file, the same stamp";
    fs::create_symlink(file, root.path() / "link");
    EXPECT_EQ(fm().stampOfItem((root.path() / "link").string()), first) << "links are followed";

    // Written again at the same size, a second later: the time tells.
    const timespec later[2] = {{0, UTIME_OMIT}, {first->modifiedSeconds + 1, first->modifiedNanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), later, 0), 0);
    const auto touched = fm().stampOfItem(file.string());
    ASSERT_TRUE(touched);
    EXPECT_NE(touched, first);
    EXPECT_EQ(touched->modifiedSeconds, first->modifiedSeconds + 1);
    // Replaced by another file of the same size and time: the inode tells.
    auto other = root.writeFile("/other", 10);
    fs::rename(other, file);
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), later, 0), 0);
    const auto replaced = fm().stampOfItem(file.string());
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->modifiedSeconds, touched->modifiedSeconds);
    EXPECT_NE(replaced->inode, touched->inode);

    EXPECT_FALSE(fm().stampOfItem((root.path() / "missing").string()));
    EXPECT_FALSE(fm().stampOfItem(""));
}

TEST(FileManagerTest, RemoveItemTakesFoldersWholeWithoutFollowingLinks) {
    TempRoot root;
    root.writeFile("/keep/precious", 10);
    root.writeFile("/victim/sub/deep/file", 3);
    root.writeFile("/victim/.hidden", 1);
    fs::create_directory_symlink(root.path() / "keep", root.path() / "victim/sub/link");
    std::string odd = (root.path() / "odd\xff name").string();
    std::ofstream(odd) << "x";

    EXPECT_FALSE(fm().removeItem(URL::fileURLWithPath((root.path() / "victim").string(), true)));
    EXPECT_FALSE(fs::exists(root.path() / "victim"));
    EXPECT_TRUE(fs::exists(root.path() / "keep/precious"));

    EXPECT_FALSE(fm().removeItem(URL::fileURLWithPath(odd, false)));
    EXPECT_FALSE(fs::exists(odd));
    EXPECT_TRUE(fm().removeItem((root.path() / "missing").string()));
    EXPECT_TRUE(fm().removeItem(std::string("/")));
}

// Several entries of one folder go relative to the folder, each with its own outcome; a name that
// is not one entry (".." would be the folder's parent) is refused, never acted on.
TEST(FileManagerTest, RemoveItemsTakesEntriesOfOneFolder) {
    TempRoot root;
    root.writeFile("/f/file", 1);
    root.writeFile("/f/folder/inner/deep", 1);
    root.writeFile("/f/caf\xe9", 1);
    root.writeFile("/keep", 1);
    fs::create_symlink(root.path() / "keep", root.path() / "f/link");
    const std::vector<std::string> names = {"file", "folder", "caf\xe9", "link", "missing",
                                            "..",   ".",      "a/b",     ""};
    const auto errors = fm().removeItems((root.path() / "f").string(), names);
    ASSERT_EQ(errors.size(), names.size());
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_FALSE(errors[i]) << names[i];
        EXPECT_EQ(fs::symlink_status(root.path() / "f" / names[i]).type(), fs::file_type::not_found)
            << names[i];
    }
    EXPECT_EQ(errors[4], std::errc::no_such_file_or_directory);
    for (std::size_t i = 5; i < names.size(); ++i)
        EXPECT_EQ(errors[i], std::errc::invalid_argument) << names[i];
    EXPECT_TRUE(fs::exists(root.path() / "keep"));
    EXPECT_TRUE(fs::exists(root.path() / "f"));
    // Neither form walks up out of the folder it is given.
    root.writeFile("/f/sub/x", 1);
    EXPECT_EQ(fm().removeItem((root.path() / "f/sub/..").string()), std::errc::invalid_argument);
    EXPECT_TRUE(fs::exists(root.path() / "f/sub/x"));

    const auto none = fm().removeItems((root.path() / "nowhere").string(), {"x", "y"});
    ASSERT_EQ(none.size(), 2u);
    EXPECT_EQ(none[0], std::errc::no_such_file_or_directory);
    EXPECT_EQ(none[1], std::errc::no_such_file_or_directory);
}

// A name or a path holding a NUL is cut there by the system: the part before it, often the folder
// that holds the item, must not be what goes.
TEST(FileManagerTest, NothingHoldingANulIsRemoved) {
    TempRoot root;
    root.writeFile("/home/Documents/letter.txt", 1);
    const std::string home = (root.path() / "home").string();
    const std::string cut = std::string("Documents") + '\0' + "x";
    EXPECT_EQ(fm().removeItems(home, {cut})[0], std::errc::invalid_argument);
    EXPECT_EQ(fm().removeItem(home + "/" + cut), std::errc::invalid_argument);
    EXPECT_EQ(fm().removeItem(home + "/Documents" + '\0' + "/letter.txt"), std::errc::invalid_argument);
    EXPECT_EQ(fm().removeRegularFile(home + "/Documents/letter.txt" + '\0' + "x"),
              std::errc::invalid_argument);
    EXPECT_TRUE(fs::exists(root.path() / "home/Documents/letter.txt"));
    FolderDescriptor folder;
    ASSERT_FALSE(FolderDescriptor::open(home, folder));
    EXPECT_EQ(folder.removeItem(cut), std::errc::invalid_argument);
    EXPECT_TRUE(fs::exists(root.path() / "home/Documents/letter.txt"));
}

// An item is removed only while its name still stands for what was listed: a file by its type,
// identity, size and date, a folder by its type and identity, whatever changed inside it.
TEST(FileManagerTest, RemoveItemsLeavesWhatChangedSinceItWasListed) {
    TempRoot root;
    const auto writeAt = [&](const std::string& name, const std::string& data) {
        std::ofstream(root.path() / "f" / name, std::ios::binary | std::ios::in | std::ios::out) << data;
    };
    const std::vector<std::string> names = {"same",   "cache",   "newFile", "becameFolder", "edited",
                                            "folder", "swapped", "linked",  "unchecked"};
    for (const auto& name : names)
        root.writeFile("/f/" + name, 20);
    fs::remove(root.path() / "f/folder");
    fs::remove(root.path() / "f/swapped");
    root.writeFile("/f/folder/old", 3);
    root.writeFile("/f/swapped/old", 3);
    std::vector<ItemStamp> listed;
    for (const auto& name : names)
        listed.push_back(listedStamp(root.path() / "f" / name));
    listed.back() = ItemStamp{};
    ASSERT_EQ(listed[0].type, ItemStamp::Type::regular);
    ASSERT_EQ(listed[5].type, ItemStamp::Type::folder);

    // cache: rewritten, same size and a new date; newFile: another file of another size under the
    // name; edited: its first bytes changed in place, same size, a later date.
    const auto later = [&](const std::string& name) {
        const struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 5, 0}};
        ::utimensat(AT_FDCWD, (root.path() / "f" / name).c_str(), times, 0);
    };
    // A new item is made beside the old one and renamed over it, so the two never share an inode.
    const auto replace = [&](const std::string& name, const std::function<void(const fs::path&)>& make) {
        const fs::path fresh = root.path() / "f" / (name + ".new");
        make(fresh);
        fs::remove_all(root.path() / "f" / name);
        fs::rename(fresh, root.path() / "f" / name);
    };
    writeAt("cache", std::string(20, 'c'));
    later("cache");
    replace("newFile", [](const fs::path& p) { std::ofstream(p) << std::string(42, 'n'); });
    replace("becameFolder", [](const fs::path& p) {
        fs::create_directory(p);
        std::ofstream(p / "letter.txt") << "dear";
    });
    writeAt("edited", "EDITED");
    later("edited");
    root.writeFile("/f/folder/new", 9);
    replace("swapped", [](const fs::path& p) {
        fs::create_directory(p);
        std::ofstream(p / "old") << "old";
    });
    replace("linked", [&](const fs::path& p) { fs::create_symlink(root.path() / "f/same", p); });

    std::vector<std::size_t> entered;
    const auto errors = fm().removeItems((root.path() / "f").string(), names, listed,
                                         [&](std::size_t i) { entered.push_back(i); });
    ASSERT_EQ(errors.size(), names.size());
    const bool removed[] = {true, false, false, false, false, true, false, false, true};
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(!errors[i], removed[i]) << names[i];
        if (!removed[i]) {
            EXPECT_EQ(errors[i], ItemStamp::changed()) << names[i];
        }
        EXPECT_EQ(fs::exists(fs::symlink_status(root.path() / "f" / names[i])), !removed[i]) << names[i];
    }
    EXPECT_TRUE(fs::exists(root.path() / "f/becameFolder/letter.txt"));
    // Only what went is entered: the folder once, then each of its two entries.
    EXPECT_EQ(entered, (std::vector<std::size_t>{0, 5, 5, 5, 8}));
    // A path is judged the same way.
    EXPECT_EQ(fm().checkListedItem((root.path() / "f/linked").string(), listed[7]), ItemStamp::changed());
    EXPECT_EQ(fm().checkListedItem((root.path() / "f/missing").string(), listed[7]),
              std::errc::no_such_file_or_directory);
}

// The user removes a listed item and makes a new one of that name: a folder holding a letter, a
// file of the same size with the old date put on it. The new item often takes the freed inode
// number; it is still not the one listed. The same holds of a stamp that names the new item's
// device and inode but another birth, or for a file another status-change date, whatever number
// the file system handed out this time.
TEST(FileManagerTest, AnItemMadeAgainUnderItsNameIsNotTheOneListed) {
    TempRoot root;
    const fs::path folder = root.writeFile("/u/Caches/com.acme.x/cache.db", 20).parent_path();
    const fs::path file = root.writeFile("/u/Documents/budget.xlsx", 6000);
    const struct timespec old[2] = {{0, UTIME_OMIT}, {1'600'000'000, 0}};
    ::utimensat(AT_FDCWD, file.c_str(), old, 0);
    struct Case {
        fs::path item;
        std::function<void(const fs::path&)> make;
        bool isFolder;
    };
    const Case cases[] = {
        {folder,
         [](const fs::path& p) {
             fs::create_directory(p);
             std::ofstream(p / "letter.txt") << "dear";
         },
         true},
        {file,
         [&](const fs::path& p) {
             std::ofstream(p) << std::string(6000, 'n');
             ::utimensat(AT_FDCWD, p.c_str(), old, 0);
         },
         false},
    };
    for (const auto& c : cases) {
        const ItemStamp listed = listedStamp(c.item);
        ASSERT_NE(listed.identity.birth, 0u) << "this file system keeps no birth";
        const bool reused = remakeItem(c.item, c.make);
        EXPECT_EQ(fm().checkListedItem(c.item.string(), listed), ItemStamp::changed())
            << c.item << (reused ? ", which took the listed inode number" : "");
        const ItemStamp now = listedStamp(c.item);
        ASSERT_FALSE(fm().checkListedItem(c.item.string(), now)) << c.item;
        ItemStamp otherBirth = now;
        otherBirth.identity.birth = listed.identity.birth;
        EXPECT_EQ(fm().checkListedItem(c.item.string(), otherBirth), ItemStamp::changed()) << c.item;
        ItemStamp otherStatus = now;
        otherStatus.statusChanged = listed.statusChanged;
        EXPECT_EQ(fm().checkListedItem(c.item.string(), otherStatus),
                  c.isFolder ? std::error_code() : ItemStamp::changed())
            << c.item;
        const auto errors =
            fm().removeItems(c.item.parent_path().string(), {c.item.filename().string()}, {listed});
        EXPECT_EQ(errors[0], ItemStamp::changed()) << c.item;
        EXPECT_TRUE(fs::exists(c.item)) << c.item;
    }
    std::string letter;
    std::getline(std::ifstream(folder / "letter.txt"), letter);
    EXPECT_EQ(letter, "dear");
}

// Where the file system keeps no birth, a folder removed and made again under its name takes the
// freed inode number: its status-change date tells it apart, and so it does a folder whose
// entries changed since the listing; an unchanged folder still goes. Made again after the check,
// just before the removal opens it, it is left too.
TEST(FileManagerTest, WhereNoBirthIsKeptAFolderWhoseEntriesChangedIsNotTheOneListed) {
    if (!mountnamespace::enter()) return;
    TempRoot root;
    const fs::path caches = root.makeFolder("/u/Caches");
    BirthlessMount mount(caches);
    if (!mount.failure().empty()) GTEST_SKIP() << mount.failure();
    const auto withLetter = [](const fs::path& p) {
        fs::create_directory(p);
        std::ofstream(p / "letter.txt") << "dear";
    };
    enum class Change { none, madeAgain, entryAdded, madeAgainAfterTheCheck };
    const struct {
        const char* what;
        Change change;
    } cases[] = {{"unchanged", Change::none},
                 {"made again with the user's letter", Change::madeAgain},
                 {"the user's letter saved into it", Change::entryAdded},
                 {"made again with the user's letter after the check", Change::madeAgainAfterTheCheck}};
    for (const auto& c : cases) {
        const fs::path folder = caches / "com.acme.x";
        std::ofstream(root.makeFolder("/u/Caches/com.acme.x") / "cache.db") << "cached";
        const ItemStamp listed = listedStamp(folder);
        ASSERT_EQ(listed.identity.birth, 0u) << "the mount keeps a birth";
        BirthlessMount::passSecondOf(folder);
        bool reused = false;
        if (c.change == Change::madeAgain) reused = remakeItem(folder, withLetter);
        if (c.change == Change::entryAdded) std::ofstream(folder / "letter.txt") << "dear";
        if (c.change == Change::madeAgainAfterTheCheck)
            FolderDescriptor::setCheckedHook(
                [&](const std::string&) { reused = remakeItem(folder, withLetter); });
        const auto errors = fm().removeItems(caches.string(), {"com.acme.x"}, {listed});
        FolderDescriptor::setCheckedHook({});
        if (c.change == Change::none) {
            EXPECT_FALSE(errors[0]) << c.what;
            EXPECT_FALSE(fs::exists(folder)) << c.what;
            continue;
        }
        EXPECT_EQ(errors[0], ItemStamp::changed())
            << c.what << (reused ? ", which took the listed inode number" : "");
        EXPECT_TRUE(fs::exists(folder / "letter.txt")) << c.what;
        fs::remove_all(folder);
    }
}

// Another process trades the name with another item between the look at it and its removal: the
// item now under the name is left (a folder is never emptied unless it is the one looked at, a
// name looked at as a file is never removed as a folder, a link is not taken for a folder), and
// so is what was looked at, now under the other name.
TEST(FileManagerTest, WhatTakesTheNameBetweenTheLookAndTheRemovalIsLeft) {
    enum class Stamp { listed, none };
    struct Case {
        const char* what;
        const char* name;
        Stamp stamp;
        const char* other;
    };
    const Case cases[] = {
        {"a listed folder traded for the user's documents", "Cache", Stamp::listed, "Documents"},
        {"a listed file traded for the user's documents", "note.txt", Stamp::listed, "Documents"},
        {"a listed folder traded for a link", "Cache", Stamp::listed, "link"},
        {"a folder sent without a stamp traded for the user's documents", "Cache", Stamp::none, "Documents"},
    };
    for (const auto& c : cases) {
        TempRoot root;
        const fs::path u = root.path() / "u";
        root.writeFile("/u/Cache/cached.bin", 10);
        root.writeFile("/u/note.txt", 10);
        root.writeFile("/u/Documents/thesis.docx", 100);
        root.writeFile("/u/Documents/Notes/plan.txt", 100);
        fs::create_directory_symlink(u / "Documents", u / "link");
        const auto entries = [&] {
            std::vector<std::string> out;
            for (const auto& e : fs::recursive_directory_iterator(u))
                out.push_back(e.path().filename().string());
            std::sort(out.begin(), out.end());
            return out;
        };
        const auto before = entries();
        std::vector<ItemStamp> listed;
        if (c.stamp == Stamp::listed) listed.push_back(listedStamp(u / c.name));
        nameswap::AfterLook swap(c.name, u / c.name, u / c.other);
        const auto errors = fm().removeItems(u.string(), {c.name}, listed);
        ASSERT_TRUE(swap.swapped()) << c.what;
        EXPECT_EQ(errors[0], ItemStamp::changed()) << c.what;
        EXPECT_EQ(entries(), before) << c.what << ": something was removed";
    }
}

// Stamps are one per name or none: two names with one stamp would remove the second unchecked,
// one name with three would check it against what was listed of others.
TEST(FileManagerTest, StampsThatDoNotPairWithTheNamesRemoveNothing) {
    TempRoot root;
    const fs::path a = root.writeFile("/f/a", 1), b = root.writeFile("/f/b", 1);
    const ItemStamp stamp = listedStamp(a);
    const std::vector<std::vector<std::string>> names = {{"a", "b"}, {"a"}};
    const std::vector<std::vector<ItemStamp>> stamps = {{stamp}, {stamp, stamp, stamp}};
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto errors = fm().removeItems((root.path() / "f").string(), names[i], stamps[i]);
        ASSERT_EQ(errors.size(), names[i].size());
        for (const auto& e : errors)
            EXPECT_EQ(e, std::errc::invalid_argument) << names[i].size() << " names";
        EXPECT_TRUE(fs::exists(a) && fs::exists(b)) << names[i].size() << " names";
    }
}

TEST(FileManagerTest, AnItemExistsAsItselfWhateverItPointsTo) {
    TempRoot root;
    const auto file = root.writeFile("/f", 1);
    fs::create_symlink(root.path() / "gone", root.path() / "dangling");
    const std::string latin1 = root.writeFile("/caf\xe9", 1).string();
    struct Case {
        std::string path;
        bool exists;
    };
    const Case cases[] = {
        {file.string(), true},
        {(root.path() / "dangling").string(), true},
        {latin1, true},
        {(root.path() / "missing").string(), false},
        {(file / "below-a-file").string(), false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fm().itemExists(c.path), c.exists) << c.path;
    // An item that cannot be looked at is not said to be gone.
    root.writeFile("/closed/item", 1);
    unprivileged::share(root.path(), root / "closed", false);
    ::chmod((root / "closed").c_str(), 0700);
    const std::string hidden = (root / "closed/item").string();
    EXPECT_EQ(unprivileged::run([&]() -> std::string {
                  return fm().itemExists(hidden) ? "" : "an unreadable folder's item counted as gone";
              }),
              "");
}

TEST(FileManagerTest, DeletableMeansTheFolderLetsUsTakeTheEntryOut) {
    TempRoot root;
    root.writeFile("/open/item", 1);
    root.writeFile("/closed/item", 1);
    root.writeFile("/sticky/theirs", 1);
    root.makeFolder("/open/folder/inner");
    unprivileged::share(root.path(), root / "open", true);
    unprivileged::share(root.path(), root / "sticky", true);
    ::chmod((root / "sticky").c_str(), 01777);
    if (geteuid() == 0)
        (void)::chown((root / "sticky").c_str(), 0, 0), (void)::chown((root / "sticky/theirs").c_str(), 0, 0);
    ::chmod((root / "closed").c_str(), 0555);
    EXPECT_TRUE(fm().isDeletableFile((root / "open/item").string()));
    EXPECT_FALSE(fm().isDeletableFile((root / "open/missing").string()));
    std::string failure = unprivileged::run([&]() -> std::string {
        std::string out;
        if (!fm().isDeletableFile((root / "open/item").string())) out += "open/item ";
        if (!fm().isDeletableFile((root / "open/folder").string())) out += "open/folder ";
        if (geteuid() != 0 && fm().isDeletableFile((root / "closed/item").string())) out += "closed/item ";
        if (geteuid() == unprivileged::uid && fm().isDeletableFile((root / "sticky/theirs").string()))
            out += "sticky/theirs ";
        return out;
    });
    EXPECT_EQ(failure, "");
}

TEST(FileManagerTest, MoveRefusesToReplaceAndKeepsLinksAsLinks) {
    TempRoot root;
    root.writeFile("/a/x", 4);
    root.writeFile("/b", 1);
    EXPECT_EQ(fm().moveItem((root / "a").string(), (root / "b").string()), std::errc::file_exists);
    EXPECT_FALSE(fm().moveItem((root / "a").string(), (root / "c").string()));
    EXPECT_TRUE(fs::exists(root / "c/x"));
    EXPECT_FALSE(fs::exists(root / "a"));
}

TEST(FileManagerTest, MoveAcrossFileSystemsCopiesThenRemoves) {
    fs::path other = "/dev/shm";
    struct stat a {
    }, b{};
    TempRoot root;
    if (::stat(other.c_str(), &a) != 0 || ::stat(root.path().c_str(), &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system at hand";
    fs::path dest = other / ("tidvel-move-" + std::to_string(getpid()));
    fs::create_directories(dest);
    root.writeFile("/item/data", 100'000);
    root.writeFile("/item/sub/.h", 3);
    fs::create_symlink("data", root / "item/link");
    ::chmod((root / "item/data").c_str(), 0640);

    EXPECT_FALSE(fm().moveItem((root / "item").string(), (dest / "item").string()));
    EXPECT_FALSE(fs::exists(root / "item"));
    EXPECT_EQ(fs::file_size(dest / "item/data"), 100'000u);
    EXPECT_EQ(fs::file_size(dest / "item/sub/.h"), 3u);
    EXPECT_TRUE(fs::is_symlink(dest / "item/link"));
    EXPECT_EQ(fs::read_symlink(dest / "item/link"), "data");
    EXPECT_EQ(fs::status(dest / "item/data").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::remove_all(dest);
}

TEST(FileManagerTest, CreateDirectory) {
    TempRoot root;
    auto deep = (root / "x/y/z").string();
    EXPECT_TRUE(fm().createDirectory(deep, false));
    EXPECT_FALSE(fm().createDirectory(deep, true));
    EXPECT_TRUE(fs::is_directory(deep));
    EXPECT_FALSE(fm().createDirectory(deep, true));
    EXPECT_TRUE(fm().createDirectory(deep, false));
    root.writeFile("/file", 1);
    EXPECT_TRUE(fm().createDirectory((root / "file/sub").string(), true));
}

TEST(FileManagerTest, ShallowListings) {
    TempRoot root;
    root.writeFile("/f/b", 1);
    root.writeFile("/f/.a", 1);
    root.writeFile("/f/c dir/inner", 1);
    auto urls = fm().contentsOfDirectory(URL::fileURLWithPath((root / "f").string(), true),
                                         std::vector<URLResourceKey>{},
                                         DirectoryEnumerationOptions::skipsHiddenFiles);
    ASSERT_TRUE(urls);
    ASSERT_EQ(urls->size(), 2u);
    EXPECT_EQ((*urls)[0].lastPathComponent(), "b");
    EXPECT_EQ((*urls)[1], URL::fileURLWithPath((root / "f/c dir").string(), true));
    auto names = fm().contentsOfDirectory((root / "f").string());
    ASSERT_TRUE(names);
    EXPECT_EQ(*names, (std::vector<std::string>{".a", "b", "c dir"}));

    std::error_code ec;
    EXPECT_FALSE(fm().contentsOfDirectory(URL::fileURLWithPath((root / "nope").string(), true), std::nullopt,
                                          DirectoryEnumerationOptions::none, &ec));
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
    EXPECT_FALSE(fm().contentsOfDirectory((root / "f/b").string()));
}

// A file below a path longer than the kernel takes in one call counts like any other, and the
// removal takes the whole chain.
TEST(FileManagerTest, DeepFoldersAreSizedAndRemovedLikeShallowOnes) {
    TempRoot root;
    const std::int64_t written = nestBeyond(root / "t", 4096 * 2, 1234);
    ASSERT_GT(written, 1234);
    const URL top = URL::fileURLWithPath((root / "t").string(), true);
    EXPECT_EQ(fm().totalFileSize(top), written);
    std::int64_t walked = 0;
    auto walk = fm().enumerator(top, std::vector<URLResourceKey>{URLResourceKey::fileSizeKey},
                                DirectoryEnumerationOptions::none);
    while (walk->nextObject())
        walked += walk->resourceValues({URLResourceKey::fileSizeKey})->fileSize.value_or(0);
    EXPECT_EQ(walked, written);
    EXPECT_FALSE(fm().removeItem((root / "t").string()));
    EXPECT_FALSE(fs::exists(root / "t"));
}

// Folders sized together get each its own total, in the order asked, as one by one; what is no
// readable folder counts 0.
TEST(FileManagerTest, FoldersSizedTogetherGetTheirOwnTotals) {
    TempRoot root;
    for (int a = 0; a < 40; ++a)
        for (int b = 0; b < 5; ++b)
            root.writeFile("/t/f" + std::to_string(a) + "/s" + std::to_string(b) + "/x", 10 * a + b);
    root.writeFile("/t/file", 7);
    std::vector<URL> folders;
    for (int a = 39; a >= 0; --a)
        folders.push_back(URL::fileURLWithPath((root / ("/t/f" + std::to_string(a))).string(), true));
    folders.push_back(URL::fileURLWithPath((root / "/t/missing").string(), true));
    folders.push_back(URL::fileURLWithPath((root / "/t/f3").string(), true));
    std::vector<std::int64_t> expected;
    for (const URL& f : folders)
        expected.push_back(fm().totalFileSize(f));
    EXPECT_EQ(expected[0], 5 * 390 + 10);
    EXPECT_EQ(fm().totalFileSizes(folders), expected);
    EXPECT_TRUE(fm().totalFileSizes({}).empty());
    // The same walk counts the entries below each: five subfolders of one file each.
    const std::vector<FileManager::Contents> contents = fm().folderContents(folders);
    ASSERT_EQ(contents.size(), folders.size());
    for (std::size_t i = 0; i < folders.size(); ++i) {
        EXPECT_EQ(contents[i].size, expected[i]) << i;
        EXPECT_EQ(contents[i].entries, i == 40 ? 0 : 10) << i;
    }
}

// The parallel total must equal a plain sequential sum, on a tree wide and deep enough to be split.
TEST(FileManagerTest, TotalFileSizeCountsEverythingBelowOnce) {
    TempRoot root;
    std::int64_t expected = 0;
    for (int a = 0; a < 6; ++a)
        for (int b = 0; b < 30; ++b)
            for (int c = 0; c < 3; ++c) {
                std::size_t size = static_cast<std::size_t>(a * 101 + b * 7 + c);
                root.writeFile(
                    "/t/d" + std::to_string(a) + "/e" + std::to_string(b) + "/.f" + std::to_string(c), size);
                expected += static_cast<std::int64_t>(size);
            }
    root.writeFile("/t/X.app/Contents/MacOS/bin", 1000);
    fs::create_symlink("d0", root / "t/link");
    expected += 1000 + 2;
    URL t = URL::fileURLWithPath((root / "t").string(), true);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(fm().totalFileSize(t), expected);
    EXPECT_EQ(fm().totalFileSize(URL::fileURLWithPath((root / "nope").string(), true)), 0);

    unprivileged::share(root.path(), root.path(), false);
    std::string failure = unprivileged::run([&]() -> std::string {
        std::int64_t got = fm().totalFileSize(t);
        return got == expected ? "" : "in a child: " + std::to_string(got);
    });
    EXPECT_EQ(failure, "");
}

TEST(FileManagerTest, ANameInAnotherCaseFindsTheEntryThatExists) {
    TempRoot root;
    root.writeFile("/Chrome/Cookies", "c");
    root.writeFile("/Chrome/Login Data", "l");
    const FileManager& files = FileManager::defaultManager();
    struct Case {
        const char* asked;
        const char* found;
    };
    const Case cases[] = {
        {"/Chrome/Cookies", "/Chrome/Cookies"},
        {"/Chrome/cookies", "/Chrome/Cookies"},
        {"/Chrome/login Data", "/Chrome/Login Data"},
        {"/Chrome/LOGIN DATA", "/Chrome/Login Data"},
        {"/Chrome/History", "/Chrome/History"},
        {"/chrome/Cookies", "/chrome/Cookies"}, // only the last name is looked for
    };
    for (const Case& c : cases)
        EXPECT_EQ(files.pathMatchingCase((root / c.asked).string()), (root / c.found).string()) << c.asked;
}

TEST(FileManagerTest, ReplacingContentsKeepsTheModeAndLeavesNoTemporaryFile) {
    TempRoot root;
    const std::string path = root.writeFile("/p/logins.json", "old").string();
    ::chmod(path.c_str(), 0600);
    const FileManager& files = FileManager::defaultManager();
    EXPECT_FALSE(files.replaceContents(path, "new contents"));
    EXPECT_EQ(files.contentsAtPath(path), "new contents");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(*files.contentsOfDirectory((root / "/p").string()), std::vector<std::string>{"logins.json"});
    EXPECT_TRUE(files.replaceContents((root / "/p").string(), "x")) << "a folder is never replaced";
    EXPECT_TRUE(files.replaceContents((root / "/missing/f").string(), "x"));
    EXPECT_FALSE(files.contentsAtPath((root / "/p").string()).has_value());
}

// A pipe would hold a read until some program wrote to it: in a file's place it is refused at once.
TEST(FileManagerTest, APipeInAFilesPlaceIsRefusedWithoutWaiting) {
    TempRoot root;
    const std::string pipe = (root / "logins.json").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string file = root.writeFile("/Bookmarks", "{\"roots\":{}}").string();
    std::filesystem::create_symlink(file, root / "linked");
    const FileManager& files = FileManager::defaultManager();
    auto asked = std::async(std::launch::async, [&] {
        return std::tuple(files.contentsAtPath(pipe), files.headOfRegularFile(pipe, 4),
                          files.isRegularFile(pipe));
    });
    const bool answered = asked.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    // A read held on the pipe is let go, so that the test goes on to tell.
    while (asked.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
    }
    EXPECT_TRUE(answered) << "a read waited on the pipe";
    const auto [contents, head, regular] = asked.get();
    EXPECT_FALSE(contents);
    EXPECT_FALSE(head);
    EXPECT_FALSE(regular);

    const std::string linked = (root / "linked").string();
    EXPECT_TRUE(files.isRegularFile(linked)) << "a link at the end is followed";
    EXPECT_EQ(files.headOfRegularFile(linked, 4), (FileManager::FileHead{"{\"ro", 12}));
    EXPECT_EQ(files.headOfRegularFile(linked, 100), (FileManager::FileHead{"{\"roots\":{}}", 12}));
    EXPECT_FALSE(files.isRegularFile(root.path().string()));
    EXPECT_FALSE(files.headOfRegularFile((root / "missing").string(), 4));
}

TEST(FileManagerTest, RemovingARegularFileNeverTakesAFolderOrALink) {
    TempRoot root;
    root.writeFile("/d/file.zip", "z");
    root.writeFile("/d/folder/inside.txt", "i");
    std::filesystem::create_symlink(root / "/d/file.zip", root / "/d/link.zip");
    const FileManager& files = FileManager::defaultManager();
    EXPECT_TRUE(files.removeRegularFile((root / "/d/folder").string()));
    EXPECT_TRUE(files.removeRegularFile((root / "/d/link.zip").string()));
    EXPECT_TRUE(files.removeRegularFile((root / "/d/gone.zip").string()));
    EXPECT_TRUE(std::filesystem::exists(root / "/d/folder/inside.txt"));
    EXPECT_TRUE(std::filesystem::is_symlink(root / "/d/link.zip"));
    EXPECT_FALSE(files.removeRegularFile((root / "/d/file.zip").string()));
    EXPECT_FALSE(std::filesystem::exists(root / "/d/file.zip"));
}
