#include "app/FolderUtil.hpp"

#include "platform/foundation/FileManager.hpp"

#include <cstdio>
#include <string_view>

namespace {

void consoleLine(std::string_view text) {
    std::string line(text);
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

ImageHandle targetIcon(URLResourceValues& v) {
    if (v.customIcon) return std::move(*v.customIcon);
    if (v.effectiveIcon) return std::move(*v.effectiveIcon);
    return ImageHandle::named("NSFolder");
}

std::shared_ptr<FolderInfo> nodeFrom(std::size_t findex, URLResourceValues& v, ImageHandle icon,
                                     std::int64_t size, URL url, std::int64_t checked) {
    return std::make_shared<FolderInfo>(
        static_cast<std::int64_t>(findex), std::move(v.localizedName).value_or(""), std::move(icon), size,
        ColorState{}, v.isDirectory.value_or(false), v.contentModificationDate.value_or(Date::distantPast()),
        std::move(url), v.isPackage.value_or(false), FolderInfo::NodeList{}, v.isHidden.value_or(false),
        checked);
}

} // namespace

std::int64_t FolderUtil::folderSize(const URL& url) {
    return FolderInfo::getFolderSize(url);
}

std::pair<FolderInfo::NodeList, std::int64_t> FolderUtil::childrenAndTotalSizeInDirectory(
    const FolderUrl& folderURL, const std::optional<std::vector<URLResourceKey>>& enumPropertiesForKey,
    DirectoryEnumerationOptions options, const ErrorHandler& error, const Filter& filter) {
    std::pair<FolderInfo::NodeList, std::int64_t> result{{}, 0};
    auto& [list, total] = result;
    auto url = URL::string(folderURL.url);
    if (!url) return result;
    auto walk = FileManager::defaultManager().enumerator(*url, enumPropertiesForKey, options, error);
    if (!walk) return result;
    const URLResourceKeySet keys(FolderInfo::keysToRead());
    while (auto entry = walk->nextObject()) {
        auto v = walk->resourceValues(keys);
        if (!v) {
            consoleLine("Error reading file attributes in childrenOfDirectory");
            continue;
        }
        bool kept = !filter || filter(*entry, *walk);
        if (walk->level() < 4 && entry->absoluteString().find("/var/folders") != std::string::npos)
            walk->skipDescendants();
        if (!kept) continue;
        std::int64_t size = v->fileSize ? *v->fileSize : folderSize(*entry);
        total += size;
        ImageHandle icon = v->effectiveIcon ? std::move(*v->effectiveIcon) : ImageHandle();
        list.push_back(
            nodeFrom(list.size(), *v, std::move(icon), size, std::move(*entry), folderURL.checked));
    }
    return result;
}

std::shared_ptr<FolderInfo>
FolderUtil::folderInfo(const FolderUrl& folderUrl, bool includeChildren,
                       const std::optional<std::vector<URLResourceKey>>& enumPropertiesForKey,
                       DirectoryEnumerationOptions options, const ErrorHandler& error, const Filter& filter) {
    auto url = URL::string(folderUrl.url);
    if (!url || !url->isFileURL() || !FileManager::defaultManager().fileExists(url->path())) return nullptr;
    auto v = url->resourceValues(FolderInfo::keysToRead());
    if (!v) {
        consoleLine("Error get attribute of file " + folderUrl.url + " in folderInfo");
        return nullptr;
    }
    std::int64_t size = v->fileSize.value_or(0);
    bool isDirectory = v->isDirectory.value_or(false);
    auto node = nodeFrom(0, *v, targetIcon(*v), size, *url, folderUrl.checked);
    if (includeChildren && isDirectory) {
        auto [children, total] =
            childrenAndTotalSizeInDirectory(folderUrl, enumPropertiesForKey, options, error, filter);
        node->children = std::move(children);
        node->size = total;
    }
    return node;
}
