#pragma once
// The digest of a file's whole contents as lower-case hexadecimal text, with which the duplicate
// finder tells files of equal size apart. The file is streamed, so any size is digested in the
// memory of one read block. Calls share nothing and may run on any number of queues at once.

#include <openssl/types.h>

#include <cstddef>
#include <optional>
#include <string>

class FileHash {
public:
    FileHash() = delete;

    // The hexadecimal digest of the file at the path under the given algorithm, two digits per
    // byte; "" when the file cannot be opened or cannot be read to its end (even when part of it
    // was digested).
    static std::string hashOfFileAtPath(const std::string& path, const EVP_MD* algorithm);
    // The MD5 digest: 32 lower-case hexadecimal digits, or "".
    static std::string md5HashOfFileAtPath(const std::string& path);
    // The first count bytes of the file (all of a shorter one); nothing when it cannot be read.
    static std::optional<std::string> firstBlockOfFileAtPath(const std::string& path, std::size_t count);
    // Bytes as lower-case hexadecimal text, two digits each, first to last.
    static std::string hexText(const unsigned char* bytes, std::size_t count);
};
