#include "app/Privacy/PrivacyFolderInfo.hpp"

#include "app/CleanGuard.hpp"
#include "app/Privacy/ChromeStoreReader.hpp"
#include "app/Privacy/FirefoxStoreReader.hpp"
#include "app/Privacy/SQLiteUtil.hpp"
#include "app/Privacy/SafariStoreReader.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/HostPaths.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <vector>

namespace {

// The longest leading decimal number of a text (blanks skipped, then an optional sign, digits,
// an optional fraction and exponent); 0 when the text does not begin with one.
double leadingNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    const std::size_t start = i;
    auto digits = [&] {
        std::size_t from = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i - from;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) return 0;
    std::size_t end = i;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (digits() > 0) end = i;
    }
    std::string_view number = text.substr(start, end - start);
    if (!number.empty() && number.front() == '+') number.remove_prefix(1);
    double value = 0;
    auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (ec == std::errc::result_out_of_range) return number.front() == '-' ? -HUGE_VAL : HUGE_VAL;
    return ec == std::errc() ? value : 0;
}

std::string textOf(const QueryResult& rows, std::size_t row, const std::optional<std::size_t>& column) {
    return column ? std::string(rows.text(row, *column)) : std::string();
}

// The sections of an ini file in file order, each with its "key=value" lines.
using IniSection = std::pair<std::string, std::map<std::string, std::string>>;

std::vector<IniSection> readIni(const std::string& path) {
    std::vector<IniSection> sections;
    std::optional<std::string> text = FileManager::defaultManager().contentsAtPath(path);
    if (!text) return sections;
    std::size_t start = 0;
    while (start < text->size()) {
        std::size_t end = text->find('\n', start);
        if (end == std::string::npos) end = text->size();
        std::string line = text->substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[' && line.back() == ']') {
            sections.emplace_back(line.substr(1, line.size() - 2), std::map<std::string, std::string>{});
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos || sections.empty()) continue;
        sections.back().second[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return sections;
}

// Whether a component of the path is "..".
bool holdsParentStep(std::string_view path) {
    for (std::size_t at = 0; at <= path.size();) {
        std::size_t end = path.find('/', at);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(at, end - at) == "..") return true;
        at = end + 1;
    }
    return false;
}

// The profile folder an ini entry names, on this host and ending in "/": relative ones lie in
// Firefox's folder, and a name that climbs out of the folder it names names nothing. A profile
// its user keeps elsewhere behind a link is the one Firefox opens through it.
std::optional<std::string> profileFolder(const std::string& firefox, const std::string& named,
                                         bool relative) {
    if (named.empty() || holdsParentStep(named)) return std::nullopt;
    const std::string macPath = relative ? firefox + "/" + named : named;
    if (macPath.front() != '/') return std::nullopt;
    const std::string onHost = PrivacyService::storeOnHost(macPath);
    const FileManager& files = FileManager::defaultManager();
    bool isFolder = false;
    if (!files.fileExists(onHost, isFolder) || !isFolder) return std::nullopt;
    return onHost.back() == '/' ? onHost : onHost + "/";
}

// The profile Firefox uses: the default of its install (installs.ini, or the install's section of
// profiles.ini), else the profile profiles.ini marks as the default one.
std::optional<std::string> firefoxProfileInUse(const std::string& firefox) {
    for (const IniSection& install : readIni(PrivacyService::storeOnHost(firefox + "/installs.ini"))) {
        auto at = install.second.find("Default");
        if (at == install.second.end()) continue;
        if (auto folder = profileFolder(firefox, at->second, at->second.front() != '/')) return folder;
    }
    const std::vector<IniSection> profiles = readIni(PrivacyService::storeOnHost(firefox + "/profiles.ini"));
    for (const auto& [name, values] : profiles) {
        auto at = values.find("Default");
        if (!name.starts_with("Install") || at == values.end() || at->second.empty()) continue;
        if (auto folder = profileFolder(firefox, at->second, at->second.front() != '/')) return folder;
    }
    for (const auto& [name, values] : profiles) {
        auto marked = values.find("Default");
        auto path = values.find("Path");
        if (!name.starts_with("Profile") || marked == values.end() || marked->second != "1" ||
            path == values.end())
            continue;
        auto relative = values.find("IsRelative");
        if (auto folder =
                profileFolder(firefox, path->second, relative == values.end() || relative->second != "0"))
            return folder;
    }
    return std::nullopt;
}

} // namespace

std::int64_t PrivacyFolderInfo::itemSize(const URL& entry, const std::optional<URLResourceValues>& values) {
    if (!entry.hasDirectoryPath()) return values ? values->fileSize.value_or(0) : 0;
    std::int64_t total = 0;
    auto walk = FileManager::defaultManager().enumerator(
        entry, std::vector<URLResourceKey>{URLResourceKey::fileSizeKey},
        DirectoryEnumerationOptions::skipsHiddenFiles);
    if (!walk) return 0;
    while (walk->nextObject()) {
        auto v = walk->resourceValues(std::vector<URLResourceKey>{URLResourceKey::fileSizeKey});
        if (v) total += v->fileSize.value_or(0);
    }
    return total;
}

void PrivacyFolderInfo::nameByFile(NodeList& rows) {
    for (const auto& row : rows)
        if (!row->url.path().empty()) row->name = row->url.lastPathComponent();
}

Date PrivacyFolderInfo::noDate() {
    return Date(std::numeric_limits<double>::quiet_NaN());
}

URL PrivacyFolderInfo::emptyFileURL() {
    static const URL none = *URL::string("file://");
    return none;
}

std::shared_ptr<FolderInfo> PrivacyFolderInfo::recordRow(std::int64_t findex, std::string name,
                                                         const std::string& icon, std::int64_t size,
                                                         Date date, URL url, std::string key) {
    return std::make_shared<FolderInfo>(findex, std::move(name), ImageHandle::named(icon), size, ColorState{},
                                        false, date, std::move(url), false, NodeList{}, false, 0,
                                        std::move(key));
}

std::shared_ptr<FolderInfo> PrivacyFolderInfo::fileRow(std::int64_t findex, std::string name,
                                                       const std::string& icon, std::int64_t size,
                                                       const URLResourceValues& values, URL url,
                                                       std::string key) {
    auto row =
        recordRow(findex, std::move(name), icon, size, values.contentModificationDate.value_or(Date::now()),
                  std::move(url), std::move(key));
    row->takeIdentity(values);
    return row;
}

std::shared_ptr<FolderInfo> PrivacyFolderInfo::storageRow(std::int64_t findex, std::string name,
                                                          const std::string& icon, std::int64_t size,
                                                          const std::optional<URLResourceValues>& values,
                                                          URL url) {
    if (values) return fileRow(findex, std::move(name), icon, size, *values, std::move(url), "");
    return recordRow(findex, std::move(name), icon, size, Date::now(), std::move(url), "");
}

std::shared_ptr<FolderInfo> PrivacyFolderInfo::unreadableRow(std::int64_t findex, const std::string& icon) {
    return recordRow(findex, PrivacyService::unreadableName, icon, 0, noDate(), emptyFileURL(), "");
}

FolderInfo::NodeList PrivacyFolderInfo::unreadableRows(const std::string& icon) {
    return {unreadableRow(0, icon)};
}

std::shared_ptr<FolderInfo> PrivacyFolderInfo::KindRowMaker::manageData(BowserList kind,
                                                                        const std::string& icon,
                                                                        std::int64_t size,
                                                                        NodeList children) {
    ++counter_;
    return std::make_shared<FolderInfo>(counter_, PrivacyService::rawValue(kind), ImageHandle::named(icon),
                                        size, ColorState{}, false, Date::now(), emptyFileURL(), true,
                                        std::move(children), false, 0, std::string());
}

std::string PrivacyFolderInfo::downloadPath(std::string_view text) {
    std::string path;
    if (text.starts_with("file://")) {
        std::optional<URL> url = URL::string(text);
        if (!url) return "";
        path = url->path();
    } else {
        path = std::string(text);
    }
    // A path cut short at a zero byte would name another file than the one the store holds.
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) return "";
    return path;
}

namespace {

// The homes a download may lie in: the folder the browsers' stores are read from and the
// account's own, each as it stands on this host.
std::vector<std::string> downloadHomes() {
    std::vector<std::string> homes{HostPaths::resolve("/Users/" + NSUserName()), HostPaths::homeDirectory()};
    for (std::string& home : homes)
        while (home.size() > 1 && home.back() == '/')
            home.pop_back();
    return homes;
}

// Whether a folder on the way from the home to the file is a package, by its name or by the marks
// it holds: its contents are one thing.
bool liesInPackage(const std::string& home, std::string_view below) {
    const std::vector<URLResourceKey> keys{URLResourceKey::isPackageKey};
    std::string folder = home;
    for (std::size_t end; (end = below.find('/')) != std::string_view::npos; below.remove_prefix(end + 1)) {
        folder.append("/").append(below.substr(0, end));
        const auto values = URL::fileURLWithPath(folder, true).resourceValues(keys);
        if (!values || values->isPackage.value_or(true)) return true;
    }
    return false;
}

std::optional<std::int64_t> recordSizeOf(const QueryResult& rows, std::size_t row,
                                         const std::optional<std::size_t>& column) {
    if (!column) return std::nullopt;
    const std::string_view text = rows.text(row, *column);
    std::int64_t size = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
    if (error != std::errc() || end != text.data() + text.size() || size < 0) return std::nullopt;
    return size;
}

// A regular file (a path on this host) that this process may delete, with its identity.
std::optional<std::pair<URL, URLResourceValues>> storedFile(const std::string& onHost) {
    URL url = URL::fileURLWithPath(onHost, false);
    std::optional<URLResourceValues> values = url.resourceValues(FolderInfo::listingKeys());
    if (!values || !values->isRegularFile.value_or(false) ||
        !FileManager::defaultManager().isDeletableFile(onHost))
        return std::nullopt;
    return std::pair{std::move(url), std::move(*values)};
}

} // namespace

bool PrivacyFolderInfo::inDownloadPlace(const std::string& onHost) {
    if (onHost.empty() || onHost.front() != '/' || holdsParentStep(onHost) ||
        onHost.find('\0') != std::string::npos)
        return false;
    const FileManager& files = FileManager::defaultManager();
    const std::optional<std::string> real = files.resolvingSymlinksInPath(onHost);
    if (!real) return false;
    for (const std::string& home : downloadHomes()) {
        if (onHost.size() <= home.size() + 1 || onHost.compare(0, home.size(), home) != 0 ||
            onHost[home.size()] != '/')
            continue;
        // Links above the home are the system's; one below it leads where the record never said.
        const std::optional<std::string> realHome = files.resolvingSymlinksInPath(home);
        const std::string_view below = std::string_view(onHost).substr(home.size() + 1);
        if (realHome && *real == *realHome + "/" + std::string(below) && !liesInPackage(home, below))
            return true;
    }
    return false;
}

std::optional<std::pair<URL, URLResourceValues>>
PrivacyFolderInfo::downloadedFile(const std::string& path, std::optional<std::int64_t> recordSize) {
    if (!recordSize || path.empty() || path.front() != '/' || holdsParentStep(path)) return std::nullopt;
    const std::string onHost = HostPaths::resolve(CleanGuard::wholePath(path));
    if (!inDownloadPlace(onHost)) return std::nullopt;
    auto file = storedFile(onHost);
    if (!file || file->second.fileSize != recordSize) return std::nullopt;
    return file;
}

bool PrivacyFolderInfo::getDBInfo(const std::string& path, const std::string& sql, QueryResult& object,
                                  const Progress& progress) {
    SQLiteUtil& sqlite = SQLiteUtil::shareInstance();
    const FileManager& files = FileManager::defaultManager();
    const auto report = [&progress, &path] {
        if (progress) DispatchQueue::main().async([progress, path] { progress(path, 0); });
    };
    // A store the user was not shown is told apart from one that holds nothing.
    const auto unread = [&] {
        object = QueryResult();
        object.setFailed();
        report();
        return true;
    };
    // What a link below the profile leads to lies outside the browser's folders: it is neither
    // read nor changed. Nor is a pipe or the like in a store's place, which would hold the read
    // forever.
    if (PrivacyService::isLinkedStore(path) || (files.itemExists(path) && !SQLiteUtil::isStoreFile(path)))
        return unread();
    // Reading a store in WAL mode makes its index and log beside it, which a reader cannot fold
    // back in; those the scan made go again, so the folder is left as it was found.
    const bool hadLog = files.itemExists(path + "-wal");
    const bool hadIndex = files.itemExists(path + "-shm");
    if (!sqlite.openDB(path, SQLiteUtil::Access::readOnly)) return files.itemExists(path) ? unread() : false;
    object = sqlite.queryDBData(sql);
    report();
    const bool closed = sqlite.closeDB(path);
    if (closed) {
        bool logEmpty = true;
        if (!hadLog && files.itemExists(path + "-wal")) {
            auto values = URL::fileURLWithPath(path + "-wal", false)
                              .resourceValues(std::vector<URLResourceKey>{URLResourceKey::fileSizeKey});
            logEmpty = values && values->fileSize.value_or(1) == 0;
            if (logEmpty) files.removeRegularFile(path + "-wal");
        }
        if (!hadIndex && logEmpty && files.itemExists(path + "-shm")) files.removeRegularFile(path + "-shm");
    }
    return closed;
}

std::pair<FolderInfo::NodeList, std::int64_t> PrivacyFolderInfo::getCategoryInfoList(
    const QueryResult& catetory, BowserList cateType, const std::string& nameORPath,
    const std::string& timeString, std::int64_t timeUnit, const std::string& icon,
    const std::string& dbNumber1, const std::string& dbNumber2, const std::string& dbNumber3,
    double chromeTime, const std::string& sizeColumn) {
    NodeList rows;
    std::int64_t total = 0;
    const auto nameColumn = catetory.column(nameORPath);
    const auto timeColumn = catetory.column(timeString);
    const auto key1 = dbNumber1.empty() ? std::nullopt : catetory.column(dbNumber1);
    const auto key2 = dbNumber2.empty() ? std::nullopt : catetory.column(dbNumber2);
    const auto key3 = dbNumber3.empty() ? std::nullopt : catetory.column(dbNumber3);
    const auto sizeAt = sizeColumn.empty() ? std::nullopt : catetory.column(sizeColumn);
    const double unit = static_cast<double>(timeUnit);
    rows.reserve(catetory.size());

    if (catetory.failed()) {
        // Shown as a store that could not be read, never as one with nothing in it.
        return {unreadableRows(icon), 0};
    }
    for (std::size_t r = 0; r < catetory.size(); ++r) {
        if (cateType == BowserList::DownloadFile) {
            const std::string path =
                downloadPath(nameColumn ? catetory.text(r, *nameColumn) : std::string_view());
            if (path.empty()) continue;
            // Only the file the download wrote is a downloaded file: a folder, a link or another
            // file now at the path stays. A store of files without sizes (Safari's local storage)
            // names its own regular files.
            auto file = sizeColumn.empty() ? storedFile(HostPaths::resolve(path))
                                           : downloadedFile(path, recordSizeOf(catetory, r, sizeAt));
            if (!file) continue;
            auto& [url, values] = *file;
            const std::int64_t size = values.fileSize.value_or(0);
            total += size;
            rows.push_back(fileRow(static_cast<std::int64_t>(rows.size()), path, icon,
                                   values.fileSize ? size : PrivacyService::singleSize, values, url,
                                   textOf(catetory, r, key1)));
            continue;
        }

        std::string name = textOf(catetory, r, nameColumn);
        if (name.empty()) name = PrivacyService::defaultName;
        // A record that keeps no time shows none.
        const std::string_view time = timeColumn ? catetory.text(r, *timeColumn) : std::string_view();
        const Date date = time.empty() ? noDate() : Date(leadingNumber(time) / unit - chromeTime);
        std::string key;
        if (cateType == BowserList::Login)
            key =
                textOf(catetory, r, key1) + "," + textOf(catetory, r, key2) + "," + textOf(catetory, r, key3);
        else if (cateType == BowserList::Auto)
            key = textOf(catetory, r, key1) + "," + textOf(catetory, r, key2);
        else
            key = textOf(catetory, r, key1);
        URL url = emptyFileURL();
        if (cateType == BowserList::KeyWord) {
            if (std::optional<URL> address = URL::string(textOf(catetory, r, key2))) url = *address;
        }
        rows.push_back(recordRow(static_cast<std::int64_t>(rows.size()), std::move(name), icon,
                                 PrivacyService::singleSize, date, std::move(url), std::move(key)));
        total += PrivacyService::singleSize;
    }
    return {std::move(rows), total};
}

std::string PrivacyFolderInfo::getFireFoxPath() {
    const std::string firefox = "/Users/" + NSUserName() + "/Library/Application Support/Firefox";
    // The profile the browser starts with; a first run also leaves an empty ".default" beside it.
    if (std::optional<std::string> inUse = firefoxProfileInUse(firefox)) return *inUse;
    const std::string folder = PrivacyService::storeOnHost(firefox + "/profiles");
    auto entries = FileManager::defaultManager().contentsOfDirectory(
        URL::fileURLWithPath(folder, true), std::nullopt,
        DirectoryEnumerationOptions::skipsHiddenFiles |
            DirectoryEnumerationOptions::skipsSubdirectoryDescendants |
            DirectoryEnumerationOptions::skipsPackageDescendants);
    std::string result;
    if (!entries) return result;
    const FileManager& files = FileManager::defaultManager();
    for (URL entry : *entries) {
        // Only a profile folder (or a link to one), and only by its own name: a ".default" higher
        // up the path or a file of that name is no profile.
        bool isFolder = entry.hasDirectoryPath();
        if (!isFolder && files.isSymbolicLink(entry.path()) && files.fileExists(entry.path(), isFolder) &&
            isFolder)
            entry = URL::fileURLWithPath(entry.path(), true);
        if (!isFolder || entry.lastPathComponent().find(".default") == std::string::npos) continue;
        result = Services::handleString(entry.absoluteString());
    }
    return result;
}

namespace {

// The stores found held are known as such for one read of a browser: each read waits once for a
// store its browser holds, whatever an earlier read or a clean found.
class OneBrowserRead {
public:
    OneBrowserRead() { SQLiteUtil::shareInstance().forgetHeldStores(); }
    ~OneBrowserRead() { SQLiteUtil::shareInstance().forgetHeldStores(); }
    OneBrowserRead(const OneBrowserRead&) = delete;
    OneBrowserRead& operator=(const OneBrowserRead&) = delete;
};

} // namespace

PrivacyFolderInfo::KindRows PrivacyFolderInfo::getChromeInfoList(const Progress& progress) {
    OneBrowserRead read;
    return ChromeStoreReader::read(progress);
}

PrivacyFolderInfo::KindRows PrivacyFolderInfo::getFireFoxInfoList(const Progress& progress) {
    OneBrowserRead read;
    return FirefoxStoreReader::read(progress);
}

PrivacyFolderInfo::KindRows PrivacyFolderInfo::getSafariInfoList(const Progress& progress) {
    OneBrowserRead read;
    return SafariStoreReader::read(progress);
}
