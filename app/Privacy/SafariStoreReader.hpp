#pragma once
// Safari's traces: visits from "History.db", the download list of "Downloads.plist" with the
// downloaded files still on disk, the cookies of the shared cookie storage and the files the
// local-storage tracker names, as kind rows in the order Visit, Download, DownloadFile, Cookie,
// LocalStore; Safari keeps no search terms, logins or form entries here, so those kind rows are
// always there and always empty (Auto, KeyWord, Login).

#include "app/Privacy/PrivacyService.hpp"

class SafariStoreReader {
public:
    static PrivacyService::KindRows read(const FolderInfo::Progress& progress);

    // Whether a path on this host names an item inside Safari's local-storage folder, the folders
    // on its way resolved: the tracker may name any file, and only its own are Safari's to offer
    // and to lose.
    static bool inLocalStorage(const std::string& onHost);

    // Added to Safari's visit times to count them from 1970.
    static constexpr double epochOffset = -978278400.0;
    static constexpr const char* cookieContainer = "Cookies";
    static constexpr const char* cookieProgressText = "Safari Cookies";
};
