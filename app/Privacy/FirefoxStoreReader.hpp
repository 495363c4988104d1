#pragma once
// Firefox's traces in the profile folder: visits, download annotations and the downloaded files
// they name, keyword searches, cookies, form entries, saved logins ("logins.json") and the
// entries of "storage/default", as kind rows in the order Visit, Download, DownloadFile,
// KeyWord, Cookie, Auto, Login, LocalStore. Without a profile there is nothing to read.

#include "app/Privacy/PrivacyService.hpp"

class FirefoxStoreReader {
public:
    static PrivacyService::KindRows read(const FolderInfo::Progress& progress);
};
