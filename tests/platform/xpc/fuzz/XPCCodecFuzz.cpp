// Feeds arbitrary bytes to the frame and message decoder that Warden runs as root. Built with
// clang's libFuzzer when it is installed.

#include "platform/xpc/XPCMessage.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (auto header = XPCCodec::readHeader(bytes)) {
        std::string_view rest = bytes.substr(XPCCodec::kHeaderSize);
        if (rest.size() >= header->payloadSize) rest = rest.substr(0, header->payloadSize);
        (void)XPCCodec::decode(rest, {});
    }
    if (auto message = XPCCodec::decode(bytes, {})) {
        // What decodes must encode again to the same bytes.
        auto frame = XPCCodec::encode(*message);
        if (!frame || frame->bytes.substr(XPCCodec::kHeaderSize) != bytes) __builtin_trap();
    }
    return 0;
}
