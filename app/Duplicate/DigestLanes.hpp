#pragma once
// The MD5 digests of many files at once, for the duplicate finder's groups: the digest is what
// orders them, and the copies in a home folder can hold gigabytes. Sixteen files are digested in
// step, one in each lane of the processor's vector registers, at a fraction of what digesting them
// one after the other costs; a few are digested one at a time, as FileHash does.
// Either way a file's digest is the text FileHash::md5HashOfFileAtPath gives for it.

#include "platform/foundation/PageBlock.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class DigestLanes {
public:
    DigestLanes() = delete;

    // The memory the lanes read the files into, kept from call to call by a caller that digests
    // often; it comes straight from the system, so it goes at once whichever thread lets it go.
    class Buffers {
    public:
        std::uint32_t* words(std::size_t count);

    private:
        std::vector<std::uint32_t, PageAllocator<std::uint32_t>> words_;
    };

    // The ways of digesting: sixteen messages in step in the lanes of 512-bit or of 256-bit
    // vector registers, or of the compiler's own vectors on any processor; or one message at a
    // time. The widest the processor has is taken, unless TIDVEL_DIGEST_LANES names another one
    // it has ("avx512", "avx2", "portable", "scalar"), so each can be measured on one machine.
    enum class Path { avx512, avx2, portable, scalar };
    static Path path();
    static bool supports(Path path);
    static const char* name(Path path);
    // Whether this processor digests files in step.
    static bool inStep();

    // The digest of each file, "" for one that cannot be opened or read to its end; a few files
    // are digested one at a time.
    static std::vector<std::string> md5OfFiles(const std::vector<std::string>& paths, Buffers& buffers);
    static std::vector<std::string> md5OfFiles(const std::vector<std::string>& paths);
    // The digest of each message the caller holds.
    static std::vector<std::string> md5OfBytes(const std::vector<std::string_view>& messages,
                                               Buffers& buffers);
    // The same along the path given, however few the messages; only where supports(path).
    static std::vector<std::string> md5OfFiles(const std::vector<std::string>& paths, Buffers& buffers,
                                               Path path);
    static std::vector<std::string> md5OfBytes(const std::vector<std::string_view>& messages,
                                               Buffers& buffers, Path path);
};
