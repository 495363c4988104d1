#pragma once
// Text handed over by the kernel is bytes: names of processes, models and kernels may hold any.
// The system shows them as UTF-8, with each ill-formed sequence replaced by U+FFFD.

#include <string>
#include <string_view>

class HostString {
public:
    static std::string decodingUTF8(std::string_view bytes);
    // The bytes of a fixed-size field up to its first 0 byte (or its end), decoded as above.
    static std::string fromField(const char* field, std::size_t size);
};
