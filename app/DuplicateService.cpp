#include "app/DuplicateService.hpp"

#include "app/AppModuleService.hpp"
#include "app/DuplicateFolderInfo.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/foundation/FileManager.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

namespace {

// The terms that mark each kind, in the order they are tried; `other` holds none of them.
const std::array<std::vector<std::string_view>, 4> kindTerms = {{
    {"MPEG-4", "movie"},
    {"MP3", "Waveform"},
    {"Portable Network Graphics image", "JPEG", "Graphics Interchange Format", "PNG"},
    {"Pages Publication", "Document"},
}};

// Every term is plain ASCII, so folding ASCII letters compares them as any locale would.
char fold(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool containsIgnoringCase(std::string_view text, std::string_view term) {
    return std::search(text.begin(), text.end(), term.begin(), term.end(),
                       [](char a, char b) { return fold(a) == fold(b); }) != text.end();
}

bool holdsTermOf(const std::string& type, std::size_t kind) {
    return std::any_of(kindTerms[kind].begin(), kindTerms[kind].end(),
                       [&](std::string_view term) { return containsIgnoringCase(type, term); });
}

// The URL of a listed file: its text as it stands when it parses, else the file URL of the path
// it decodes to.
URL fileURL(const std::string& text) {
    if (auto url = URL::string(text); url && url->isFileURL()) return *url;
    return URL::fileURLWithPath(Services::handleString(text), false);
}

std::optional<URLResourceValues> valuesOf(const URL& url) {
    return url.resourceValues(FolderInfo::keysToRead());
}

ImageHandle iconOr(const std::optional<URLResourceValues>& values) {
    if (values && values->effectiveIcon) return *values->effectiveIcon;
    return ImageHandle::named(DuplicateService::defaultIcon);
}

std::shared_ptr<FolderInfo> rowFor(std::int64_t findex, const std::string& text) {
    const URL url = fileURL(text);
    const std::optional<URLResourceValues> v = valuesOf(url);
    return std::make_shared<FolderInfo>(findex, v && v->localizedName ? *v->localizedName : "file", iconOr(v),
                                        v && v->fileSize ? *v->fileSize : 0, ColorState(), false,
                                        v && v->contentModificationDate ? *v->contentModificationDate
                                                                        : Date::now(),
                                        url, false, FolderInfo::NodeList{}, false, 0);
}

Category groupFor(std::vector<std::string> texts, std::int64_t finder) {
    std::sort(texts.begin(), texts.end(), std::greater<>());
    Category c;
    const std::optional<URLResourceValues> first = valuesOf(fileURL(texts.front()));
    c.title = first && first->localizedName ? *first->localizedName : "file";
    c.image = DuplicateService::defaultIcon;
    c.size = first && first->fileSize ? *first->fileSize : 0;
    c.description = std::to_string(texts.size()) + " Item Files";
    c.url = FolderUrl("");
    c.type = first && first->typeIdentifier ? *first->typeIdentifier : "other";
    c.state = 0;
    c.realImage = iconOr(first);
    c.finder = finder;
    c.files.reserve(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i)
        c.files.push_back(rowFor(static_cast<std::int64_t>(i), texts[i]));
    return c;
}

std::optional<std::vector<Category>>& moduleGroups() {
    return AppModuleService::appModules()[static_cast<std::size_t>(DuplicateService::moduleIndex)].categories;
}

} // namespace

std::vector<Category> DuplicateService::duplicateCategories(const DigestMap& MD5AndPath) {
    std::vector<Category> groups;
    for (const auto& [digest, texts] : MD5AndPath) {
        if (texts.size() < 2) continue;
        groups.push_back(groupFor(texts, static_cast<std::int64_t>(groups.size())));
    }
    return groups;
}

void DuplicateService::organizeData(DigestMap MD5AndPath, Progress, ShowPercent, Done done) {
    DispatchQueue::main().async([] { moduleGroups() = std::vector<Category>{}; });
    DispatchQueue::global().async([map = std::move(MD5AndPath), done = std::move(done)]() mutable {
        auto groups = std::make_shared<std::vector<Category>>(duplicateCategories(map));
        DispatchQueue::main().async([groups, done = std::move(done)] {
            moduleGroups() = std::move(*groups);
            if (done) done();
        });
    });
}

bool DuplicateService::isKind(const std::string& type, duplicateKind kind) {
    if (kind == duplicateKind::other) {
        for (std::size_t k = 0; k < kindTerms.size(); ++k)
            if (holdsTermOf(type, k)) return false;
        return true;
    }
    return holdsTermOf(type, static_cast<std::size_t>(kind));
}

std::vector<Category> DuplicateService::filterFile(const std::vector<Category>& groups, duplicateKind kind) {
    std::vector<Category> out;
    for (const Category& c : groups)
        if (isKind(c.type, kind)) out.push_back(c);
    if (out.empty()) out.push_back(DuplicateFolderInfo::emptyCategory());
    return out;
}

std::vector<Category> DuplicateService::filterFile(duplicateKind kind) {
    const std::optional<std::vector<Category>>& groups = moduleGroups();
    return filterFile(groups ? *groups : std::vector<Category>{}, kind);
}

std::int64_t DuplicateService::freedSize(const std::vector<Category>& groups) {
    using Identity = std::pair<std::uint64_t, std::uint64_t>;
    // Per file: its size and whether some listed link to it stays.
    struct File {
        std::int64_t size = 0;
        bool kept = false;
    };
    std::map<Identity, File> linked;
    std::set<std::string> counted;
    std::int64_t loose = 0;
    for (const Category& c : groups)
        for (const auto& row : c.files) {
            const bool ticked = row->checked == 1;
            const std::optional<FileManager::Stamp> stamp =
                FileManager::defaultManager().stampOfItem(row->url.path());
            if (!stamp) {
                if (ticked && counted.insert(row->url.absoluteString()).second) loose += row->size;
                continue;
            }
            File& f = linked[{stamp->device, stamp->inode}];
            f.size = row->size;
            f.kept = f.kept || !ticked;
        }
    std::int64_t total = loose;
    for (const auto& [id, f] : linked)
        if (!f.kept) total += f.size;
    return total;
}
