#include "app/Clutter/ApplicationJunkFolderInfo.hpp"

#include "app/MainQueueReporter.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/PropertyList.hpp"

namespace {

// A name read from Mail's settings that is to stand for one folder below the data folder.
bool isPlainFolderName(const std::string& name) {
    return name.find('/') == std::string::npos && name != ".." && name != "." &&
           name.find('\0') == std::string::npos;
}

// True for a folder itself, not a link to one elsewhere.
bool isRealFolder(const URL& url) {
    auto values = url.resourceValues({URLResourceKey::isDirectoryKey});
    return values && values->isDirectory.value_or(false);
}

std::string labelText(const PropertyList* value) {
    if (!value) return "";
    if (auto text = value->stringValue()) return *text;
    if (auto number = value->intValue()) return std::to_string(*number);
    return "";
}

constexpr std::string_view attachmentsWord = "Attachments";

// Whether a file below the account folder is an attachment: Mail keeps them below folders named
// "Attachments"; a file may also say so in its own name. An account's or a mailbox's name
// ("Attachments to keep.mbox") is the user's and makes nothing an attachment.
bool isAttachment(std::string_view path, std::string_view account) {
    if (path.size() <= account.size() || path.substr(0, account.size()) != account) return false;
    std::string_view below = path.substr(account.size());
    while (!below.empty() && below.front() == '/')
        below.remove_prefix(1);
    const auto slash = below.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? below : below.substr(slash + 1);
    if (name.find(attachmentsWord) != std::string_view::npos) return true;
    for (std::string_view folders = slash == std::string_view::npos ? std::string_view()
                                                                    : below.substr(0, slash);
         !folders.empty();) {
        const auto end = folders.find('/');
        if (folders.substr(0, end) == attachmentsWord) return true;
        if (end == std::string_view::npos) break;
        folders.remove_prefix(end + 1);
    }
    return false;
}

FolderInfo::ValuesFilter attachmentFilter(std::string account) {
    return [account = std::move(account)](const URLResourceValues& props) {
        const bool folder = props.isDirectory.value_or(false);
        if (!folder && isAttachment(props.path.value_or(""), account)) return FilterType::NoSkip;
        return FilterType::SkipSelf;
    };
}

} // namespace

ApplicationJunkFolderInfo::Rows ApplicationJunkFolderInfo::getMailInfoList(const FolderUrl& url,
                                                                           const Progress& progress,
                                                                           const ShowPercent& showPercent) {
    Rows result;
    const MainQueueReporter report(progress, showPercent);
    const auto dataFolder = URL::string(url.url);
    FileManager& fm = FileManager::defaultManager();
    const std::string dataPath = dataFolder ? dataFolder->path() : "";
    if (!dataFolder || !fm.fileExists(dataPath + "/PersistenceInfo.plist")) {
        report.percent(1.0f);
        return result;
    }
    const auto settings = PropertyList::read(dataPath + "/PersistenceInfo.plist");
    const PropertyList::Dictionary empty;
    const PropertyList::Dictionary& keys =
        settings && settings->dictionaryValue() ? *settings->dictionaryValue() : empty;
    if (keys.empty()) {
        report.percent(1.0f);
        return result;
    }

    // The accounts live in the version folder the settings name; a name that would lead out of
    // the data folder (or a link in its place) leaves every account missing.
    const std::string version = settings->string("LastUsedVersionDirectoryName");
    std::optional<URL> versionFolder;
    if (version.empty())
        versionFolder = URL::fileURLWithPath(dataPath, true);
    else if (isPlainFolderName(version) && isRealFolder(URL::fileURLWithPath(dataPath + "/" + version, true)))
        versionFolder = URL::fileURLWithPath(dataPath + "/" + version, true);

    const float keyCount = static_cast<float>(keys.size());
    const auto step = [&](float f) { report.percent(f); };
    for (const auto& [key, value] : keys) {
        if (key.find("AccountDirectories") == std::string::npos) {
            step(1.0f / keyCount);
            continue;
        }
        const PropertyList::Dictionary* accounts = value.dictionaryValue();
        // An account table without accounts walks nothing: its key's share is posted whole, so
        // the module's percent still comes to its whole.
        if (!accounts || accounts->empty()) {
            step(1.0f / keyCount);
            continue;
        }
        const float share = 1.0f / (static_cast<float>(accounts->size()) * keyCount);
        for (const auto& [folderName, label] : *accounts) {
            report.progress("Scanning Mail Attachments From " + labelText(&label), 0);
            std::optional<URL> folder;
            if (versionFolder && isPlainFolderName(folderName)) {
                URL candidate = URL::fileURLWithPath(versionFolder->path() + "/" + folderName, true);
                if (isRealFolder(candidate)) folder = candidate;
            }
            if (!folder) {
                step(share);
                continue;
            }
            // The walk's own steps, which add up to 1, arrive on the main queue scaled to the
            // account's share.
            ChildrenInfo walked = FolderInfo::filesFromDirWithFilter(
                FolderUrl(folder->absoluteString()), progress,
                [showPercent, share](float f) {
                    if (showPercent) showPercent(f * share);
                },
                attachmentFilter(folder->path()));
            result.second += walked.totalSize;
            for (auto& row : walked.children) {
                row->findex = static_cast<std::int64_t>(result.first.size());
                result.first.push_back(std::move(row));
            }
        }
    }
    return result;
}
