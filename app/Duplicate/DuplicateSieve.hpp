#pragma once
// Tells the files of one size apart by their contents, for the duplicate finder, reading as
// little of them as the answer needs. A home folder holds far more files than copies, so the
// cheap answers come first: a file whose first block no other file of its size shares is no copy
// and is read no further; files of one block are told apart by that block alone; a few files
// that share their first block are read side by side and compared, so each set of copies is
// read once rather than once per pair, and the ones that differ drop out where they differ.
// Only a crowd of look-alikes too large to read side by side is first read through file by file
// for a quick mix of each.
//
// A group's digest is the MD5 of its contents as FileHash gives it, taken once the group is known,
// of its first file, and of many groups at once (DigestLanes), or for a few large files as they
// are compared: so a group stands where the file-by-file digests would have put it, and is
// digested once however many files it holds. Calls that share no workspace may run on any number
// of queues at once.

#include "app/Duplicate/DigestLanes.hpp"
#include "platform/foundation/PageBlock.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class DuplicateSieve {
public:
    DuplicateSieve() = delete;

    // Files of equal contents: the digest text of those contents and the positions of the files
    // in the list the call was given, in that list's order.
    struct Group {
        std::string digest;
        std::vector<std::size_t> files;
        // Left for a caller that digests later: the whole contents, when the call still held
        // them as it found the group (files read in one go), so they need not be read again.
        // They are kept by the workspace the call was given, until it lets go of them.
        std::string_view contents;
        bool operator==(const Group&) const = default;
    };

    // The files at the paths, which the listing found to be `size` bytes each, that hold the same
    // contents as at least one other of them, one group of two or more per digest, in no set
    // order. Files are grouped by what they hold as they are read; one that cannot be opened or
    // read to its end is in no group, nor is one too short for its first block or, when the size
    // is one block, longer than that.
    static std::vector<Group> groupsOfEqualContents(const std::vector<std::string>& paths, std::int64_t size);

    // The buffers one call reads into, kept for the next call that is given them: a scan sieves
    // thousands of sizes, and fresh buffers each time would be mapped and faulted in anew. They
    // come straight from the system, so they go back at once whichever thread lets them go.
    class Workspace {
    public:
        unsigned char* reads(std::size_t bytes);
        char* starts(std::size_t bytes);
        DigestLanes::Buffers& digests() { return digests_; }

        // A copy of the parts, one after the other, that stays where it is until letGoOfHeld:
        // the contents groups come with, gathered over many calls. The room is kept once they
        // are let go of, for the contents of the calls after.
        std::string_view hold(std::string_view first, std::string_view second = {});
        std::size_t heldBytes() const { return heldBytes_; }
        void letGoOfHeld();

    private:
        // Room for held contents, in pieces that never move.
        static constexpr std::size_t heldPiece = 256 * 1024;
        struct Piece {
            PageBlock block;
            std::size_t used;
        };

        DigestLanes::Buffers digests_;
        std::vector<unsigned char, PageAllocator<unsigned char>> reads_;
        std::vector<char, PageAllocator<char>> starts_;
        std::vector<Piece> held_;
        std::size_t heldIn_ = 0; // the piece being filled
        std::size_t heldBytes_ = 0;
    };
    // Whether the call digests the groups it finds, or leaves that to a caller that digests the
    // groups of many calls together: those come with no digest. A call that digests lets go of
    // what the workspace holds once it is done. Or, for a few large files whose digest would be a
    // second read of one of them, whether each group read side by side comes with the digest of
    // its contents, taken from the blocks compared as they are read, a digest for each set of
    // look-alikes, copied where a set parts; the groups of a crowd come with none, as later.
    enum class Digests { now, later, asRead };
    // Whether contents a group came with are the whole of a file of that size.
    static bool holdsWholeFile(std::string_view contents, std::int64_t size) {
        return size >= 0 && contents.size() == static_cast<std::size_t>(size);
    }
    static std::vector<Group> groupsOfEqualContents(const std::vector<std::string>& paths, std::int64_t size,
                                                    Workspace& workspace, Digests digests = Digests::now);

    // Bytes of a file's start that are compared before anything else is read of it.
    static constexpr std::size_t firstBlock = 4096;
    // At most this many files of a size are read side by side (each holds a descriptor and a
    // share of the read budget meanwhile); a larger crowd of look-alikes is first parted by a
    // quick mix of each file, read through a block at a time.
    static constexpr std::size_t sideBySide = 16;
    // What the files read side by side share of read blocks, each reading no less than a read
    // block at a time: a few large files are read in large steps.
    static constexpr std::size_t readBudget = 256 * 1024;
    static constexpr std::size_t readBlock = 8 * 1024;
    // Of a size whose first blocks would take more than this, only a quick mix of each is kept.
    static constexpr std::size_t startsKept = 256 * 1024;
};
