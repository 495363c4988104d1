#pragma once
// Chrome's traces in the "Default" profile: visits, downloads and the downloaded files still on
// disk, search terms, cookies, saved logins, form entries and the local-storage files, as kind
// rows in the order Visit, Download, DownloadFile, KeyWord, Cookie, Login, Auto, LocalStore.
// Chrome counts its times in microseconds since 1601.

#include "app/Privacy/PrivacyService.hpp"

class ChromeStoreReader {
public:
    static PrivacyService::KindRows read(const FolderInfo::Progress& progress);

    static constexpr double epochOffset = 11644473600.0;
};
