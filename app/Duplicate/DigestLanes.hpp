#pragma once
// The MD5 digests of many files at once, for the duplicate finder's groups: the digest is what
// orders them, and the copies in a home folder can hold gigabytes. On a processor with 512-bit
// vector registers sixteen files are digested in step, one in each lane, at a fraction of what
// digesting them one after the other costs; elsewhere each file is digested as FileHash does.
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

    // The digest of each file, "" for one that cannot be opened or read to its end.
    static std::vector<std::string> md5OfFiles(const std::vector<std::string>& paths, Buffers& buffers);
    static std::vector<std::string> md5OfFiles(const std::vector<std::string>& paths);
    // The digest of each message the caller holds.
    static std::vector<std::string> md5OfBytes(const std::vector<std::string_view>& messages, Buffers& buffers);
    // Whether this processor digests files in step.
    static bool inStep();
    // The digests made in step, whatever md5OfFiles would choose; only where inStep() holds.
    static std::vector<std::string> md5OfFilesInStep(const std::vector<std::string>& paths, Buffers& buffers);
};
