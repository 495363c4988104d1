#include "app/Duplicate/FileHash.hpp"

#include "platform/foundation/FileReadStream.hpp"

#include <openssl/evp.h>

#include <array>
#include <memory>

namespace {

// Blocks larger than the 4,096 bytes a read stream is usually fed with cost far fewer reads on
// large files; the digest is the same whatever the block size, since it depends only on the bytes
// in order.
constexpr std::size_t blockSize = 256 * 1024;

// On a cache line: the kernel copies a read into memory that is not at half its pace or less.
struct alignas(64) Block {
    unsigned char bytes[blockSize];
};

struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

} // namespace

std::string FileHash::hashOfFileAtPath(const std::string& path, const EVP_MD* algorithm) {
    if (algorithm == nullptr) return {};
    std::optional<FileReadStream> stream = FileReadStream::open(path);
    if (!stream) return {};
    std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), algorithm, nullptr) != 1) return {};

    // One buffer per call on the heap: the digest queues run many calls at once on small stacks.
    // It is left unfilled, since every byte digested is read into it first.
    auto buffer = std::make_unique_for_overwrite<Block>();
    for (;;) {
        const long n = stream->read(buffer->bytes, blockSize);
        if (n < 0) return {};
        if (n == 0) break;
        if (EVP_DigestUpdate(context.get(), buffer->bytes, static_cast<std::size_t>(n)) != 1) return {};
    }

    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1) return {};
    return hexText(digest.data(), length);
}

std::string FileHash::hexText(const unsigned char* bytes, std::size_t count) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * count);
    for (std::size_t i = 0; i < count; ++i) {
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0x0f]);
    }
    return text;
}

std::string FileHash::md5HashOfFileAtPath(const std::string& path) {
    return hashOfFileAtPath(path, EVP_md5());
}

std::optional<std::string> FileHash::firstBlockOfFileAtPath(const std::string& path, std::size_t count) {
    std::optional<FileReadStream> stream = FileReadStream::open(path, FileReadStream::Reach::start);
    if (!stream) return std::nullopt;
    std::string block(count, '\0');
    std::size_t filled = 0;
    while (filled < count) {
        const long n = stream->read(reinterpret_cast<unsigned char*>(block.data()) + filled, count - filled);
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    block.resize(filled);
    return block;
}
