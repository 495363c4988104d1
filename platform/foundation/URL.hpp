#pragma once
// A URL kept as its string. File URLs are "file://" plus the path percent-encoded byte by byte,
// with the unreserved characters and "!$&'()*+,;=:@/" left as they are; a folder's URL ends in
// "/". URL strings are compared as strings across the system, so everything that makes a file
// URL goes through fileURLWithPath() or appendingPathComponent() and thus through one encoder.
// Paths are bytes: a name that is not valid UTF-8 round-trips unchanged.

#include "platform/foundation/URLResourceKey.hpp"

#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

struct URLResourceValues;

class URL {
public:
    // Nothing for a string that is no well-formed URL: empty, holding blanks, control characters
    // or bytes outside ASCII, or a "%" not followed by two hex digits. The string is kept unchanged.
    static std::optional<URL> string(std::string_view string);
    // The same, taking the string over rather than copying it when it is a well-formed URL (it is
    // left as it was otherwise). Only a std::string that the caller gives up picks this form.
    template <class S>
    requires std::same_as<S, std::string>
    static std::optional<URL> string(S&& string) {
        if (!wellFormed(string)) return std::nullopt;
        return URL(std::move(string));
    }
    // The file URL of a path; a relative path is taken from the current folder, while an empty one
    // gives "file://", whose path is empty, so it names no file. Without
    // isDirectory the file system says whether the URL names a folder (and so ends in "/").
    static URL fileURLWithPath(std::string_view path, bool isDirectory);
    static URL fileURLWithPath(std::string_view path);

    const std::string& absoluteString() const { return string_; }
    bool isFileURL() const;
    bool hasDirectoryPath() const;
    // The decoded path, without a trailing "/" (but "/" for the root); bytes as they are on disk.
    std::string path() const;
    std::string lastPathComponent() const;
    URL appendingPathComponent(std::string_view component, bool isDirectory) const;

    // The item's values for the keys, read now and without following a link at the end of the
    // path. Nothing when the item cannot be looked at; the error says why.
    std::optional<URLResourceValues> resourceValues(const std::vector<URLResourceKey>& keys,
                                                    std::error_code* error = nullptr) const;

    static std::string percentEncodePath(std::string_view path);
    static void appendPercentEncodedPath(std::string& out, std::string_view path);
    // The length of the path once percent-encoded.
    static std::size_t percentEncodedLength(std::string_view path);
    // Decodes every "%XX" escape to its byte; anything else is kept as it stands.
    static std::string percentDecode(std::string_view text);

    bool operator==(const URL&) const = default;
    auto operator<=>(const URL&) const = default;

private:
    explicit URL(std::string string) : string_(std::move(string)) {}
    static bool wellFormed(std::string_view string);
    friend class DirectoryEnumerator;
    friend class FileManager;
    static URL fromEncoded(std::string string) { return URL(std::move(string)); }

    std::string string_;
};
