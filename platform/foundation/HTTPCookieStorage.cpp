/*
 * Reads and edits one cookie file through FileManager and BinaryCookies. Both the listing and the
 * deletion load the whole file and parse it, and no parsed state is kept between calls; the object
 * holds just the path. A deletion drops the matching records from the parsed file, serializes what
 * is left and replaces the file with it.
 */
#include "platform/foundation/HTTPCookieStorage.hpp"

#include "platform/foundation/BinaryCookies.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/HostPaths.hpp"

#include <algorithm>
#include <set>

HTTPCookieStorage
HTTPCookieStorage::sharedCookieStorageForGroupContainerIdentifier(const std::string& identifier) {
    return HTTPCookieStorage(HostPaths::homeDirectory() + "/Library/Cookies/" + identifier +
                             ".binarycookies");
}

// Nothing means the file could not be read; a file that does not parse gives an empty list
// instead, so callers can tell the two apart.
std::optional<std::vector<HTTPCookie>> HTTPCookieStorage::cookies() const {
    std::optional<std::string> data = FileManager::defaultManager().contentsAtPath(path_);
    if (!data) return std::nullopt;
    std::vector<HTTPCookie> out;
    if (std::optional<BinaryCookies> file = BinaryCookies::parse(*data)) {
        out.reserve(file->records.size());
        for (auto& record : file->records)
            out.push_back(std::move(record.cookie));
    }
    return out;
}

std::error_code HTTPCookieStorage::deleteCookie(const HTTPCookie& cookie) const {
    return deleteCookies({cookie});
}

std::error_code HTTPCookieStorage::deleteCookies(const std::vector<HTTPCookie>& cookies,
                                                 std::size_t* removed) const {
    // Set before the first early return, so a caller's count reads 0 on every path that deletes
    // nothing.
    if (removed) *removed = 0;
    const FileManager& files = FileManager::defaultManager();
    std::optional<std::string> data = files.contentsAtPath(path_);
    if (!data) return std::make_error_code(std::errc::no_such_file_or_directory);
    std::optional<BinaryCookies> file = BinaryCookies::parse(*data);
    if (!file) return std::make_error_code(std::errc::illegal_byte_sequence);
    const std::size_t before = file->records.size();
    // Looked up by what makes two cookies the same one, so clearing a whole store is not a pass
    // over the list for every record.
    std::set<HTTPCookie::Identity> doomed;
    // The set holds views into the strings of `cookies`, which must stay alive and unchanged until
    // the erase is done. Cookies listed twice collapse into one entry.
    for (const HTTPCookie& cookie : cookies)
        doomed.insert(cookie.identity());
    std::erase_if(file->records,
                  [&](const BinaryCookies::Record& r) { return doomed.count(r.cookie.identity()) > 0; });
    const std::size_t gone = before - file->records.size();
    // With no match the file is not rewritten, and the call still succeeds.
    if (gone == 0) return {};
    if (std::error_code error = files.replaceContents(path_, file->serialize())) return error;
    // Reported after the replacement has succeeded, so a failed write leaves the count at 0.
    if (removed) *removed = gone;
    return {};
}
