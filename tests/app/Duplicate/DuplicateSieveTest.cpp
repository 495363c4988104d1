#include "app/Duplicate/DuplicateSieve.hpp"

#include "app/Duplicate/FileHash.hpp"
#include "tests/support/TempRoot.hpp"
#include "tests/support/Unprivileged.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Groups = std::vector<DuplicateSieve::Group>;

// What the sieve must find, found the plain way: every file read whole and set beside the others.
Groups byWholeContents(const std::vector<std::string>& paths) {
    std::map<std::string, std::vector<std::size_t>> byContents;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        std::ifstream in(paths[i], std::ios::binary);
        if (!in) continue;
        std::ostringstream contents;
        contents << in.rdbuf();
        byContents[contents.str()].push_back(i);
    }
    Groups out;
    for (const auto& [contents, files] : byContents)
        if (files.size() > 1) out.push_back({FileHash::md5HashOfFileAtPath(paths[files.front()]), files, {}});
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.digest < b.digest; });
    return out;
}

std::string describe(const Groups& groups) {
    std::string text;
    for (const auto& g : groups) {
        text += g.digest.substr(0, 8) + ":";
        for (std::size_t f : g.files)
            text += " " + std::to_string(f);
        text += "\n";
    }
    return text;
}

Groups sorted(Groups groups) {
    std::sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.digest < b.digest; });
    return groups;
}

std::string patterned(std::size_t size, unsigned seed) {
    std::string s(size, '\0');
    unsigned x = seed * 2654435761u + 1;
    for (char& c : s) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 16);
    }
    return s;
}

} // namespace

// Files of one size in every shape the sieve takes apart differently: one block or more, a few
// files kept open, more with their first blocks kept, more still with only a mix of them kept,
// and crowds of look-alikes sharing their first block. Look-alikes differ from the copies in one
// byte, at the start, the end, the second block, the middle or a read block's edge, and some are
// there twice; fillers have a start of their own. Digested as they are read, the groups of files
// read side by side have the digests FileHash gives, however their sets of look-alikes parted.
TEST(DuplicateSieveTest, FindsExactlyTheFilesOfEqualContentsWhateverTheShape) {
    struct Case {
        const char* name;
        std::size_t size;
        int copies, lookAlikes, twins, fillers;
        bool crowd = false; // more look-alikes than are read side by side
    };
    const std::size_t block = DuplicateSieve::firstBlock, read = DuplicateSieve::readBlock;
    const Case cases[] = {
        {"one byte", 1, 3, 0, 0, 0},
        {"a block less a byte", block - 1, 2, 4, 1, 3},
        {"one block", block, 3, 4, 1, 2},
        {"a block and a byte", block + 1, 2, 3, 1, 0},
        {"some read blocks", 3 * read + 5, 3, 8, 2, 0},
        {"many large read blocks", 3 * DuplicateSieve::readBudget + 5, 2, 4, 1, 0},
        {"first blocks kept", 5 * read, 4, 8, 1, 30},
        {"mixes kept", 2 * read + 7, 3, 8, 1, 80},
        {"a crowd of look-alikes", read + block, 20, 40, 2, 10, true},
        {"many copies of one block", 100, 30, 3, 0, 5},
        {"many copies of one block, mixes kept", block, 40, 6, 1, 25, true},
        {"many copies, mixes kept", 3 * block, 40, 6, 1, 60, true},
    };
    for (const Case& c : cases) {
        TempRoot root;
        const std::string body = patterned(c.size, 1);
        std::vector<std::string> paths;
        const auto add = [&](const std::string& contents) {
            paths.push_back(root.writeFile("/Users/u/f" + std::to_string(paths.size()), contents).string());
        };
        for (int i = 0; i < c.copies; ++i)
            add(body);
        const std::vector<std::size_t> spots = {
            0, c.size - 1, block, c.size / 2, read, read - 1, DuplicateSieve::readBudget / 8 + 1};
        for (int i = 0; i < c.lookAlikes; ++i) {
            std::string near = body;
            const std::size_t spot = spots[static_cast<std::size_t>(i) % spots.size()] % c.size;
            near[spot] = static_cast<char>(near[spot] ^ (1 + i / static_cast<int>(spots.size())));
            add(near);
            if (i < c.twins) add(near);
        }
        for (int i = 0; i < c.fillers; ++i)
            add(patterned(c.size, 100 + static_cast<unsigned>(i)));

        const Groups want = byWholeContents(paths);
        const Groups got =
            sorted(DuplicateSieve::groupsOfEqualContents(paths, static_cast<std::int64_t>(c.size)));
        EXPECT_EQ(got, want) << c.name << "\ngot\n" << describe(got) << "want\n" << describe(want);

        // Left undigested, the same files come as groups, those of a crowd maybe in slices, and
        // contents kept with a group are its files' contents.
        DuplicateSieve::Workspace workspace;
        std::vector<std::size_t> grouped, wanted;
        for (const DuplicateSieve::Group& g : DuplicateSieve::groupsOfEqualContents(
                 paths, static_cast<std::int64_t>(c.size), workspace, DuplicateSieve::Digests::later)) {
            EXPECT_TRUE(g.digest.empty()) << c.name;
            if (!g.contents.empty()) {
                EXPECT_EQ(g.contents, *FileHash::firstBlockOfFileAtPath(paths[g.files.front()], c.size + 1))
                    << c.name;
            }
            grouped.insert(grouped.end(), g.files.begin(), g.files.end());
        }
        for (const DuplicateSieve::Group& g : want)
            wanted.insert(wanted.end(), g.files.begin(), g.files.end());
        std::sort(grouped.begin(), grouped.end());
        std::sort(wanted.begin(), wanted.end());
        EXPECT_EQ(grouped, wanted) << c.name;

        // Digested as read: a group read side by side comes with its digest and is one of the
        // groups wanted; one of one block with its contents, and a crowd's with either or none.
        std::vector<std::size_t> digested;
        for (const DuplicateSieve::Group& g : DuplicateSieve::groupsOfEqualContents(
                 paths, static_cast<std::int64_t>(c.size), workspace, DuplicateSieve::Digests::asRead)) {
            if (!g.digest.empty()) {
                EXPECT_NE(std::find(want.begin(), want.end(), DuplicateSieve::Group{g.digest, g.files, {}}),
                          want.end())
                    << c.name << ": " << describe({g});
                EXPECT_TRUE(g.contents.empty()) << c.name;
            } else if (!c.crowd) {
                EXPECT_LE(c.size, block) << c.name << ": a group read side by side has no digest";
                EXPECT_EQ(g.contents, *FileHash::firstBlockOfFileAtPath(paths[g.files.front()], c.size + 1))
                    << c.name;
            }
            digested.insert(digested.end(), g.files.begin(), g.files.end());
        }
        workspace.letGoOfHeld();
        std::sort(digested.begin(), digested.end());
        EXPECT_EQ(digested, wanted) << c.name << " (digested as read)";
    }
}

// However many copies a crowd of look-alikes holds, every one of them is in its group: crowds
// are compared a slice at a time, and a copy alone in its slice is still set beside the others.
// Files of one block whose first blocks take too much room to keep, and files of more blocks
// that share their first block with many look-alikes.
TEST(DuplicateSieveTest, EveryCopyOfACrowdIsInItsGroupWhateverItsCount) {
    struct Path {
        const char* name;
        std::size_t size;
        int lookAlikes, fillers;
    };
    const std::size_t block = DuplicateSieve::firstBlock;
    const Path crowdPaths[] = {
        {"one block, mixes kept", block, 0, 60},
        {"first block shared", 2 * block, 20, 0},
        {"first block shared, mixes kept", 3 * block, 20, 60},
    };
    for (const Path& p : crowdPaths)
        for (const int copies : {2, 16, 17, 33, 49}) {
            TempRoot root;
            const std::string body = patterned(p.size, 3);
            std::vector<std::string> paths;
            const auto add = [&](const std::string& contents) {
                paths.push_back(
                    root.writeFile("/Users/u/f" + std::to_string(paths.size()), contents).string());
            };
            // Copies first, so a slice of one is the last copy, and among look-alikes after it.
            for (int i = 0; i < copies; ++i)
                add(body);
            for (int i = 0; i < p.lookAlikes; ++i) {
                std::string near = body;
                near[p.size - 1 - static_cast<std::size_t>(i)] ^= 1;
                add(near);
            }
            for (int i = 0; i < p.fillers; ++i)
                add(patterned(p.size, 200 + static_cast<unsigned>(i)));
            const std::string label = std::string(p.name) + ", " + std::to_string(copies) + " copies";

            const Groups want = byWholeContents(paths);
            ASSERT_EQ(want.size(), 1u) << label;
            const Groups got =
                sorted(DuplicateSieve::groupsOfEqualContents(paths, static_cast<std::int64_t>(p.size)));
            EXPECT_EQ(got, want) << label << "\ngot\n" << describe(got) << "want\n" << describe(want);

            DuplicateSieve::Workspace workspace;
            std::vector<std::size_t> grouped;
            for (const DuplicateSieve::Group& g : DuplicateSieve::groupsOfEqualContents(
                     paths, static_cast<std::int64_t>(p.size), workspace, DuplicateSieve::Digests::later))
                grouped.insert(grouped.end(), g.files.begin(), g.files.end());
            std::sort(grouped.begin(), grouped.end());
            EXPECT_EQ(grouped, want.front().files) << label << " (left undigested)";
        }
}

// What a workspace holds for the groups of many calls stays where it is, whatever is held after
// it, until the workspace lets go of it; the room is then used again.
TEST(DuplicateSieveTest, HeldContentsStayPutUntilTheWorkspaceLetsGoOfThem) {
    DuplicateSieve::Workspace workspace;
    std::vector<std::string> given;
    std::vector<std::string_view> held;
    std::size_t bytes = 0;
    // Small and large parts, past several pieces of room, one larger than any piece.
    for (std::size_t i = 0; i < 300; ++i) {
        const std::size_t length = i == 150 ? 600 * 1024 : (i * 7919) % 5000;
        given.push_back(patterned(length, static_cast<unsigned>(i)));
        const std::string_view whole = given.back();
        held.push_back(i % 2 ? workspace.hold(whole.substr(0, length / 3), whole.substr(length / 3))
                             : workspace.hold(whole));
        bytes += length;
    }
    EXPECT_EQ(workspace.heldBytes(), bytes);
    for (std::size_t i = 0; i < given.size(); ++i)
        EXPECT_EQ(held[i], given[i]) << i;

    workspace.letGoOfHeld();
    EXPECT_EQ(workspace.heldBytes(), 0u);
    const std::string_view again = workspace.hold("again");
    EXPECT_EQ(again, "again");
    EXPECT_EQ(workspace.heldBytes(), 5u);
}

TEST(DuplicateSieveTest, FilesThatCannotBeReadOrAreNoLongerTheirSizeAreInNoGroup) {
    for (const std::size_t size :
         {std::size_t{300}, DuplicateSieve::firstBlock, 3 * DuplicateSieve::readBlock}) {
        TempRoot root;
        const std::string body = patterned(size, 7);
        std::vector<std::string> paths;
        const auto add = [&](const std::string& name, const std::string& contents) {
            paths.push_back(root.writeFile("/Users/u/" + name, contents).string());
        };
        add("a", body);
        add("b", body);
        add("locked", body);
        ::chmod(paths.back().c_str(), 0);
        // Alike, but no longer the size the listing gave: in pairs, so only their size parts them.
        add("grown", body + "x");
        add("grown too", body + "x");
        add("shrunk", body.substr(0, size - 1));
        add("shrunk too", body.substr(0, size - 1));
        paths.push_back((root / "/Users/u/gone").string());
        add("c", body);

        unprivileged::share(root.path(), root.path(), false);
        const std::string failure = unprivileged::run([&]() -> std::string {
            const Groups got = DuplicateSieve::groupsOfEqualContents(paths, static_cast<std::int64_t>(size));
            const Groups want = {{FileHash::md5HashOfFileAtPath(paths[0]), {0, 1, 8}, {}}};
            return got == want ? "" : "got\n" + describe(got) + "want\n" + describe(want);
        });
        EXPECT_EQ(failure, "") << size;
    }
}
