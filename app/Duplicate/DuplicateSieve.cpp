#include "app/Duplicate/DuplicateSieve.hpp"

#include "app/Duplicate/DigestLanes.hpp"
#include "app/Duplicate/FileHash.hpp"
#include "platform/foundation/FileReadStream.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

namespace {

using Block = std::string_view;

// A crowd's files are read one at a time, in steps of this size.
constexpr std::size_t crowdBlock = 64 * 1024;

// The kernel copies a read into memory at half its pace or less when the two do not line up:
// each file's slot starts on a cache line, and its blocks are whole pages, so every read starts
// on a line of the buffer at a page of the file.
constexpr std::size_t lineBytes = 64;
constexpr std::size_t pageBytes = 4096;

// Up to `capacity` bytes, reading on until the buffer is full or the file ends; -1 on an error.
// Every file is read in the same steps, so two files' blocks line up. A caller that asks for one
// byte more than the listing says is left names where the file should end: a read that stops
// short right there has met the end of the file, and no further read is needed to see it.
long readUpTo(FileReadStream& stream, unsigned char* buffer, std::size_t capacity,
              std::size_t endsAt = std::numeric_limits<std::size_t>::max()) {
    std::size_t filled = 0;
    while (filled < capacity) {
        const long n = stream.read(buffer + filled, capacity - filled);
        if (n < 0) return -1;
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
        if (filled == endsAt) break;
    }
    return static_cast<long>(filled);
}

// The kernel reads a small file ahead far enough by itself; telling it that a file is read
// through pays only for a large one.
FileReadStream::Reach reachFor(std::size_t size) {
    return size > (1u << 20) ? FileReadStream::Reach::whole : FileReadStream::Reach::start;
}

// A quick mix of a block into a running value, four lanes wide. No digest: it only parts
// look-alikes cheaply before the files still alike are compared byte for byte.
std::uint64_t mixIn(std::uint64_t seed, Block block) {
    constexpr std::uint64_t k = 0x9E3779B97F4A7C15ull;
    std::array<std::uint64_t, 4> lane = {seed, seed ^ k, seed + k, ~seed};
    std::size_t i = 0;
    for (; i + 32 <= block.size(); i += 32)
        for (std::size_t l = 0; l < 4; ++l) {
            std::uint64_t w;
            std::memcpy(&w, block.data() + i + 8 * l, 8);
            lane[l] = ((lane[l] ^ w) * k) ^ (lane[l] >> 29);
        }
    std::uint64_t h = block.size();
    for (; i < block.size(); ++i)
        h = (h ^ static_cast<unsigned char>(block[i])) * 0x100000001B3ull;
    for (std::uint64_t l : lane)
        h = ((h ^ l) * k) ^ (h >> 31);
    return h;
}

// A digest being taken of contents as they are read, or none.
struct DigestFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using Digest = std::unique_ptr<EVP_MD_CTX, DigestFree>;

Digest md5Begun() {
    Digest d(EVP_MD_CTX_new());
    if (d && EVP_DigestInit_ex(d.get(), EVP_md5(), nullptr) != 1) d.reset();
    return d;
}

// The digest of what was given and the bytes after it; none when the library fails.
Digest digestOn(Digest d, Block bytes) {
    if (d && !bytes.empty() && EVP_DigestUpdate(d.get(), bytes.data(), bytes.size()) != 1) d.reset();
    return d;
}

Digest copyOf(const Digest& d) {
    if (!d) return nullptr;
    Digest copy(EVP_MD_CTX_new());
    if (copy && EVP_MD_CTX_copy_ex(copy.get(), d.get()) != 1) copy.reset();
    return copy;
}

std::string text(Digest d) {
    unsigned char bytes[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!d || EVP_DigestFinal_ex(d.get(), bytes, &length) != 1) return {};
    return FileHash::hexText(bytes, length);
}

// What a group found side by side comes with: nothing, the whole contents when they were read in
// one go, or the digest of its contents, taken from the blocks compared as they were read.
enum class Keeps { nothing, contents, digest };

// One file of a size: where it is in the caller's list and, while it is being read, its stream.
struct File {
    std::size_t position;
    std::optional<FileReadStream> stream;
};

// Files whose contents agree so far, read side by side from where they stand, a block at a
// time, and parted wherever their blocks differ. The last block asks for one byte more than the
// listing left, so the read that gives the last bytes shows the end too; a file that gives that
// byte has grown since it was listed, one that ends before has shrunk, and either is dropped.
class SideBySide {
public:
    // `start` is what the files hold before where they stand, when the caller knows it; `keeps`
    // is what the groups found come with, contents held in the workspace.
    SideBySide(std::vector<File> files, Block start, std::size_t left, DuplicateSieve::Workspace& workspace,
               Keeps keeps = Keeps::contents)
        : keeps_(keeps), slot_(std::clamp<std::size_t>(
                             left, 1,
                             std::max(DuplicateSieve::readBlock,
                                      DuplicateSieve::readBudget / files.size() / pageBytes * pageBytes))),
          stride_((slot_ + 1 + lineBytes - 1) / lineBytes * lineBytes),
          buffer_(workspace.reads(files.size() * stride_)), start_(start), workspace_(workspace) {
        for (std::size_t i = 0; i < files.size(); ++i)
            files_.push_back({std::move(files[i]), i, 0});
        sets_.push_back(Set{{}, left, true, keeps == Keeps::digest ? digestOn(md5Begun(), start) : nullptr});
        for (std::size_t i = 0; i < files_.size(); ++i)
            sets_.back().members.push_back(i);
    }

    void groups(std::vector<DuplicateSieve::Group>& out) {
        while (!sets_.empty()) {
            Set set = std::move(sets_.back());
            sets_.pop_back();
            if (readNext(set)) part(std::move(set), out);
        }
    }

private:
    struct Member {
        File file;
        std::size_t slot; // where its blocks are read to
        long length;      // of its last block
    };
    struct Set {
        std::vector<std::size_t> members;
        std::size_t left; // of each file, as the listing gave its size
        bool first;       // no block read yet
        Digest digest;    // of what the files hold before where they stand
    };

    // What each file of the set is asked for next: a block, or what is left and a byte more.
    std::size_t ask(const Set& set) const { return set.left <= slot_ ? set.left + 1 : slot_; }

    // Reads the next block of each file of the set; one that cannot be read leaves the set.
    bool readNext(Set& set) {
        const std::size_t asked = ask(set);
        std::erase_if(set.members, [&](std::size_t m) {
            Member& f = files_[m];
            f.length =
                f.file.stream ? readUpTo(*f.file.stream, buffer_ + f.slot * stride_, asked, set.left) : -1;
            return f.length < 0;
        });
        return set.members.size() > 1;
    }

    Block block(std::size_t m) const {
        const Member& f = files_[m];
        return {reinterpret_cast<const char*>(buffer_ + f.slot * stride_),
                static_cast<std::size_t>(f.length)};
    }

    // Parts the set by its files' last blocks: a part of one file is dropped, as is one whose
    // files are no longer their listed size; a part whose files have ended is a group, the others
    // go on to their next block.
    void part(Set set, std::vector<DuplicateSieve::Group>& out) {
        const std::size_t asked = ask(set);
        std::vector<std::vector<std::size_t>> parts;
        for (std::size_t m : set.members) {
            auto same = std::find_if(parts.begin(), parts.end(), [&](const std::vector<std::size_t>& p) {
                return block(p.front()) == block(m);
            });
            if (same == parts.end())
                parts.push_back({m});
            else
                same->push_back(m);
        }
        std::erase_if(parts, [](const std::vector<std::size_t>& p) { return p.size() < 2; });
        // A last block is what was left, or the file is no longer the size it was listed with;
        // any other block is whole, or the file ended early.
        const bool lastBlock = asked == set.left + 1;
        std::erase_if(parts, [&](const std::vector<std::size_t>& p) {
            return block(p.front()).size() != (lastBlock ? set.left : asked);
        });
        for (std::size_t k = 0; k < parts.size(); ++k) {
            std::vector<std::size_t>& p = parts[k];
            const Block read = block(p.front());
            // Each part goes on with a digest of its own, the last with the set's.
            Digest digest = digestOn(k + 1 < parts.size() ? copyOf(set.digest) : std::move(set.digest), read);
            if (!lastBlock) {
                sets_.push_back(Set{std::move(p), set.left - read.size(), false, std::move(digest)});
                continue;
            }
            DuplicateSieve::Group g{{}, {}, {}};
            for (std::size_t m : p)
                g.files.push_back(files_[m].file.position);
            if (keeps_ == Keeps::digest) g.digest = text(std::move(digest));
            // Read in one go, the whole contents are still here.
            if (set.first && keeps_ == Keeps::contents) g.contents = workspace_.hold(start_, read);
            out.push_back(std::move(g));
        }
    }

    Keeps keeps_;
    std::size_t slot_;
    std::size_t stride_; // from one file's slot to the next
    unsigned char* buffer_;
    Block start_;
    DuplicateSieve::Workspace& workspace_;
    std::vector<Member> files_;
    std::vector<Set> sets_;
};

// Files alike as far as a mix tells, compared side by side from the start, at most as many at
// once as are read side by side. They are first compared a slice at a time; each set of copies
// found, and each file that met no copy in its slice, then stands for itself by one of its files,
// and those are compared again, until every two of them have been set beside each other, so a
// copy alone in its slice still joins the others. Copies are mostly all of the crowd: the second
// round takes one file in sixteen.
void inSlices(const std::vector<std::string>& paths, const std::vector<std::size_t>& alike, std::size_t size,
              DuplicateSieve::Workspace& workspace, std::vector<DuplicateSieve::Group>& out) {
    // Sets of the files at `alike`'s places, each under its first file's place.
    std::vector<std::size_t> under(alike.size());
    for (std::size_t i = 0; i < under.size(); ++i)
        under[i] = i;
    const auto top = [&](std::size_t i) {
        while (under[i] != i)
            i = under[i] = under[under[i]];
        return i;
    };
    std::vector<Block> contents(alike.size());
    bool first = true;
    // Compares the files at these places and joins the sets of those that hold the same.
    const auto compare = [&](const std::vector<std::size_t>& places) {
        if (places.size() < 2) return;
        std::vector<File> files;
        for (std::size_t i : places)
            files.push_back({i, FileReadStream::open(paths[alike[i]], reachFor(size))});
        std::vector<DuplicateSieve::Group> found;
        SideBySide(std::move(files), {}, size, workspace, first ? Keeps::contents : Keeps::nothing)
            .groups(found);
        for (const DuplicateSieve::Group& g : found) {
            for (std::size_t i : g.files) {
                std::size_t a = top(g.files.front()), b = top(i);
                if (a == b) continue;
                if (b < a) std::swap(a, b);
                under[b] = a;
                if (contents[a].empty()) contents[a] = contents[b];
            }
            const std::size_t t = top(g.files.front());
            if (contents[t].empty()) contents[t] = g.contents;
        }
    };
    const auto slices = [](const std::vector<std::size_t>& places, std::size_t width) {
        std::vector<std::vector<std::size_t>> out;
        for (std::size_t from = 0; from < places.size(); from += width)
            out.emplace_back(places.begin() + static_cast<std::ptrdiff_t>(from),
                             places.begin() +
                                 static_cast<std::ptrdiff_t>(std::min(places.size(), from + width)));
        return out;
    };
    const auto tops = [&] {
        std::vector<std::size_t> t;
        for (std::size_t i = 0; i < under.size(); ++i)
            if (top(i) == i) t.push_back(i);
        return t;
    };
    for (std::vector<std::size_t> standing = tops(); standing.size() > 1; first = false) {
        if (standing.size() <= DuplicateSieve::sideBySide) {
            compare(standing);
            break;
        }
        for (const std::vector<std::size_t>& slice : slices(standing, DuplicateSieve::sideBySide))
            compare(slice);
        const std::vector<std::size_t> left = tops();
        if (left.size() < standing.size()) {
            standing = left;
            continue;
        }
        // None of the slices held copies: every two halves of a slice are compared together.
        const std::vector<std::vector<std::size_t>> halves = slices(standing, DuplicateSieve::sideBySide / 2);
        for (std::size_t a = 0; a < halves.size(); ++a)
            for (std::size_t b = a + 1; b < halves.size(); ++b) {
                std::vector<std::size_t> both = halves[a];
                both.insert(both.end(), halves[b].begin(), halves[b].end());
                compare(both);
            }
        break;
    }
    std::vector<std::vector<std::size_t>> sets(alike.size());
    for (std::size_t i = 0; i < alike.size(); ++i)
        sets[top(i)].push_back(alike[i]);
    for (std::size_t i = 0; i < alike.size(); ++i)
        if (sets[i].size() > 1) out.push_back({{}, std::move(sets[i]), contents[i]});
}

// A crowd of files that share their first block, too many to read side by side: each is read
// through once for a quick mix of its contents, and only those whose mix another shares are
// compared, side by side, from the start.
void sieveCrowd(const std::vector<std::string>& paths, const std::vector<std::size_t>& crowd,
                std::size_t size, DuplicateSieve::Workspace& workspace,
                std::vector<DuplicateSieve::Group>& out) {
    // The read buffer, until the side-by-side reads below take it over.
    unsigned char* buffer = workspace.reads(crowdBlock);
    std::map<std::uint64_t, std::vector<std::size_t>> byMix;
    for (std::size_t position : crowd) {
        std::optional<FileReadStream> stream = FileReadStream::open(paths[position], reachFor(size));
        if (!stream) continue;
        // Read in the same steps whatever the file holds: whole blocks, then what the listing
        // left and a byte more, which shows where the file ends.
        std::uint64_t mix = 0;
        std::size_t total = 0;
        long n = 0;
        for (;;) {
            const std::size_t left = size - std::min(size, total);
            const std::size_t asked = std::min(crowdBlock, left + 1);
            if ((n = readUpTo(*stream, buffer, asked, left)) <= 0) break;
            mix = mixIn(mix, Block(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n)));
            total += static_cast<std::size_t>(n);
            if (static_cast<std::size_t>(n) < asked) break;
        }
        if (n >= 0) byMix[mix].push_back(position);
    }
    for (auto& [mix, alike] : byMix)
        if (alike.size() > 1) inSlices(paths, alike, size, workspace, out);
}

} // namespace

unsigned char* DuplicateSieve::Workspace::reads(std::size_t bytes) {
    if (reads_.size() < bytes) reads_.resize(bytes);
    return reads_.data();
}

char* DuplicateSieve::Workspace::starts(std::size_t bytes) {
    if (starts_.size() < bytes) starts_.resize(bytes);
    return starts_.data();
}

std::string_view DuplicateSieve::Workspace::hold(std::string_view first, std::string_view second) {
    const std::size_t bytes = first.size() + second.size();
    while (heldIn_ < held_.size() && held_[heldIn_].block.size() - held_[heldIn_].used < bytes)
        ++heldIn_;
    if (heldIn_ == held_.size()) held_.push_back({PageBlock(std::max(heldPiece, bytes)), 0});
    Piece& piece = held_[heldIn_];
    char* at = piece.block.data() + piece.used;
    std::copy(first.begin(), first.end(), at);
    std::copy(second.begin(), second.end(), at + first.size());
    piece.used += bytes;
    heldBytes_ += bytes;
    return {at, bytes};
}

void DuplicateSieve::Workspace::letGoOfHeld() {
    // A piece made for one large contents goes; the others are kept for the next ones.
    std::erase_if(held_, [](const Piece& p) { return p.block.size() > heldPiece; });
    for (Piece& p : held_)
        p.used = 0;
    heldIn_ = 0;
    heldBytes_ = 0;
}

std::vector<DuplicateSieve::Group>
DuplicateSieve::groupsOfEqualContents(const std::vector<std::string>& paths, std::int64_t size) {
    Workspace workspace;
    return groupsOfEqualContents(paths, size, workspace);
}

std::vector<DuplicateSieve::Group>
DuplicateSieve::groupsOfEqualContents(const std::vector<std::string>& paths, std::int64_t size,
                                      Workspace& workspace, Digests digests) {
    std::vector<Group> out;
    if (paths.size() < 2 || size < 0) return out;
    const std::size_t bytes = static_cast<std::size_t>(size);
    const std::size_t head = std::min(bytes, firstBlock);
    const bool whole = bytes <= firstBlock;
    // A few files of a size stay open after their first block, to be read on from there.
    const bool keepOpen = !whole && paths.size() <= sideBySide;
    const Keeps keeps = digests == Digests::asRead ? Keeps::digest : Keeps::contents;

    // The first block of each file that can be read as far as that; for a file of one block,
    // one byte more shows that it ends there, and files of one block that hold the same are a
    // group with no further read. Where the blocks of all would take too much room only a quick
    // mix of each is kept, so a crowd of one size costs a few bytes a file, and the files whose
    // mixes agree are compared from their start.
    const bool exact = paths.size() * head <= startsKept;
    std::vector<File> files;
    const std::size_t keyLength = exact ? head : sizeof(std::uint64_t);
    char* const keys = workspace.starts(paths.size() * keyLength);
    std::vector<Block> starts;
    alignas(lineBytes) std::array<unsigned char, firstBlock + 1> buffer;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        std::optional<FileReadStream> stream = FileReadStream::open(paths[i], FileReadStream::Reach::start);
        if (!stream) continue;
        const long n = readUpTo(*stream, buffer.data(), whole ? head + 1 : head, head);
        if (n != static_cast<long>(head)) continue;
        const std::uint64_t mix =
            exact ? 0 : mixIn(0, Block(reinterpret_cast<const char*>(buffer.data()), head));
        char* at = keys + starts.size() * keyLength;
        std::memcpy(at, exact ? static_cast<const void*>(buffer.data()) : &mix, keyLength);
        starts.emplace_back(at, keyLength);
        files.push_back({i, keepOpen ? std::move(stream) : std::nullopt});
    }
    std::vector<std::size_t> order(files.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return starts[a] != starts[b] ? starts[a] < starts[b] : files[a].position < files[b].position;
    });

    for (std::size_t begin = 0, end = 0; begin < order.size(); begin = end) {
        end = begin + 1;
        while (end < order.size() && starts[order[end]] == starts[order[begin]])
            ++end;
        if (end - begin < 2) continue;
        if (exact && whole) {
            // The block is the whole file.
            Group g{{}, {}, workspace.hold(starts[order[begin]])};
            for (std::size_t i = begin; i < end; ++i)
                g.files.push_back(files[order[i]].position);
            out.push_back(std::move(g));
        } else if (end - begin > sideBySide) {
            std::vector<std::size_t> crowd;
            for (std::size_t i = begin; i < end; ++i)
                crowd.push_back(files[order[i]].position);
            // Of files of one block the mix of that block is already the mix of the whole file.
            if (whole)
                inSlices(paths, crowd, bytes, workspace, out);
            else
                sieveCrowd(paths, crowd, bytes, workspace, out);
        } else if (!exact) {
            std::vector<File> alike;
            for (std::size_t i = begin; i < end; ++i)
                alike.push_back({files[order[i]].position,
                                 FileReadStream::open(paths[files[order[i]].position], reachFor(bytes))});
            SideBySide(std::move(alike), {}, bytes, workspace, keeps).groups(out);
        } else {
            const Block start = starts[order[begin]];
            std::vector<File> alike;
            for (std::size_t i = begin; i < end; ++i) {
                File& f = files[order[i]];
                if (!f.stream) {
                    // Opened again and read on past a block that must still be the one compared.
                    f.stream = FileReadStream::open(paths[f.position], reachFor(bytes));
                    if (f.stream && (readUpTo(*f.stream, buffer.data(), head) != static_cast<long>(head) ||
                                     std::memcmp(buffer.data(), start.data(), head) != 0))
                        f.stream.reset();
                }
                alike.push_back(std::move(f));
            }
            SideBySide(std::move(alike), start, bytes - head, workspace, keeps).groups(out);
        }
    }
    for (Group& g : out)
        std::sort(g.files.begin(), g.files.end());
    if (digests != Digests::now) return out;
    // One group per digest, its files in the order of the caller's list; the digest is that of
    // the group's first file, and a group whose first file can no longer be read through is none.
    std::vector<std::string> firsts;
    std::vector<std::string_view> held;
    for (const Group& g : out)
        if (holdsWholeFile(g.contents, size))
            held.push_back(g.contents);
        else
            firsts.push_back(paths[g.files.front()]);
    std::vector<std::string> fromFiles = DigestLanes::md5OfFiles(firsts, workspace.digests());
    std::vector<std::string> fromHeld = DigestLanes::md5OfBytes(held, workspace.digests());
    for (std::size_t i = 0, f = 0, h = 0; i < out.size(); ++i) {
        out[i].digest = std::move(holdsWholeFile(out[i].contents, size) ? fromHeld[h++] : fromFiles[f++]);
        out[i].contents = {};
    }
    workspace.letGoOfHeld();
    std::erase_if(out, [](const Group& g) { return g.digest.empty(); });
    std::sort(out.begin(), out.end(), [](const Group& a, const Group& b) { return a.digest < b.digest; });
    std::vector<Group> joined;
    for (Group& g : out) {
        if (!joined.empty() && joined.back().digest == g.digest)
            joined.back().files.insert(joined.back().files.end(), g.files.begin(), g.files.end());
        else
            joined.push_back(std::move(g));
    }
    for (Group& g : joined)
        std::sort(g.files.begin(), g.files.end());
    return joined;
}
