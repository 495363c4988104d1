#pragma once
// A count of entries or none, read as a std::optional of it is, in four bytes: a node carries one,
// and a scan holds a node per file. It counts up to 2^32 - 2; a larger count is kept as that.

#include <cstdint>
#include <optional>

class EntryCount {
public:
    static constexpr std::uint32_t most = UINT32_MAX - 1;

    constexpr EntryCount() = default;
    constexpr EntryCount(std::nullopt_t) {}
    constexpr EntryCount(std::uint32_t count) : count_(count > most ? most : count) {}
    constexpr EntryCount(std::optional<std::uint32_t> count) : EntryCount() {
        if (count) *this = EntryCount(*count);
    }

    constexpr bool has_value() const { return count_ != kNone; }
    constexpr explicit operator bool() const { return has_value(); }
    // Only when there is a count.
    constexpr std::uint32_t operator*() const { return count_; }
    constexpr std::uint32_t value_or(std::uint32_t otherwise) const {
        return has_value() ? count_ : otherwise;
    }
    constexpr std::optional<std::uint32_t> optional() const {
        return has_value() ? std::optional<std::uint32_t>(count_) : std::nullopt;
    }

    constexpr bool operator==(const EntryCount&) const = default;
    constexpr bool operator==(std::nullopt_t) const { return !has_value(); }

private:
    static constexpr std::uint32_t kNone = UINT32_MAX;
    std::uint32_t count_ = kNone;
};
