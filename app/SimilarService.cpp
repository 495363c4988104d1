/*
 * Turns one scan's hashes into groups and works out what they would free. Each group is drawn out
 * of the tree by a query, its rows are ordered with the query photo first, and the size sum relies
 * on that order when it skips the first row. The chosen folder is separate state, guarded by its
 * own mutex.
 */
#include "app/SimilarService.hpp"

#include "app/FolderInfo.hpp"

#include <algorithm>
#include <set>

SimilarService::GroupTable
SimilarService::queryGroups(const std::vector<std::pair<std::string, std::uint64_t>>& data,
                            BKTreeService& bkTree, const std::function<int()>& threshold, bool inPictures) {
    GroupTable result;
    for (const auto& [path, hash] : data) {
        // The whole path is searched and case counts: a folder named "thumbs" rules out all photos
        // in it as queries, while "Thumb" does not match.
        if (inPictures &&
            (path.find("UNADJUSTEDNONRAW") != std::string::npos || path.find("thumb") != std::string::npos))
            continue;
        if (!bkTree.root) continue;
        std::unordered_set<std::string> found;
        bkTree.root->query(hash, path, threshold(), found);
        // The set's order is unspecified, which is why groupRows sorts.
        if (found.size() > 1) result.emplace_back(path, std::vector<std::string>(found.begin(), found.end()));
    }
    return result;
}

// The query leads even if found lacks it. Query b with found c, b, a gives b, a, c.
std::vector<std::string> SimilarService::groupRows(const std::string& query,
                                                   const std::vector<std::string>& found) {
    std::vector<std::string> rows{query};
    std::vector<std::string> others;
    // Whole paths are compared: "/p/a.jpg 2.jpg" is another photo than "/p/a.jpg".
    std::copy_if(found.begin(), found.end(), std::back_inserter(others),
                 [&](const auto& p) { return p != query; });
    std::sort(others.begin(), others.end());
    others.erase(std::unique(others.begin(), others.end()), others.end());
    rows.insert(rows.end(), others.begin(), others.end());
    return rows;
}

std::int64_t SimilarService::removableSize(const std::vector<std::vector<std::string>>& groups,
                                           const std::function<std::int64_t(const std::string&)>& sizeOf) {
    std::set<std::string> counted;
    std::int64_t total = 0;
    // Groups (a, b) and (b, c) count b and c once each: b leads the second group but is removable
    // in the first.
    for (const auto& rows : groups)
        for (std::size_t i = 1; i < rows.size(); ++i)
            if (counted.insert(rows[i]).second) total += sizeOf(rows[i]);
    return total;
}

std::string SimilarService::path() {
    std::lock_guard lock(pathMutex_);
    // The default is stored at the first read and stays until setPath replaces it.
    if (!path_) path_ = FolderInfo::getUserHomeDirectory() + "/Desktop";
    return *path_;
}

void SimilarService::setPath(std::string folder) {
    std::lock_guard lock(pathMutex_);
    path_ = std::move(folder);
}
