#pragma once
// The shared cookie storage of a group container: the cookie file that the Mac keeps for that
// identifier, "Cookies.binarycookies" for the group "Cookies", in the Cookies folder of the
// user's Library (<home>/Library/Cookies/<identifier>.binarycookies). The file is read whole on
// every request, so what another process changed in between is seen; a deletion writes the
// store anew beside the old file and renames it over, so the store is never half written.
// A damaged file reads as a store without cookies and is never written.

#include "platform/foundation/HTTPCookie.hpp"

#include <optional>
#include <string>
#include <system_error>
#include <vector>

class HTTPCookieStorage {
public:
    static HTTPCookieStorage sharedCookieStorageForGroupContainerIdentifier(const std::string& identifier);

    // The cookies in the order the file keeps them; nothing when there is no cookie file.
    std::optional<std::vector<HTTPCookie>> cookies() const;
    // Removes the cookie with the same domain, name and path. Deleting a cookie the store does not
    // hold changes nothing and is no failure; a missing or damaged file gives an error and stays.
    std::error_code deleteCookie(const HTTPCookie& cookie) const;
    // Removes all of the cookies at once, the file written once; `removed`, when given, tells how
    // many the store still held.
    std::error_code deleteCookies(const std::vector<HTTPCookie>& cookies,
                                  std::size_t* removed = nullptr) const;

    const std::string& path() const { return path_; }

private:
    explicit HTTPCookieStorage(std::string path) : path_(std::move(path)) {}
    std::string path_;
};
