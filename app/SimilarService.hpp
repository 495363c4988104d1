#pragma once
// The similar-image engine: the module's settings and texts, and how one scan's hashes become
// groups of look-alike photos.

#include "app/BKTreeService.hpp"
#include "app/Services.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class SimilarService : public Services {
public:
    static constexpr std::int64_t moduleIndex = 7;
    // The largest Hamming distance at which two photos count as similar. Written on the main
    // thread (the settings sheet), read by the analysis at every query; never saved.
    static inline std::atomic<std::int64_t> threshold = 3;

    // The texts of the placeholder group.
    static constexpr const char* emptyFileName = "Not the same file";
    static constexpr const char* emptyCateName = "No File";
    static constexpr const char* emptyCateDesc = "There are no files available for deduplication";
    static constexpr const char* emptyCateType = "";
    static constexpr const char* defaultIcon = "App_Cache";

    // The folder the scan lists, a plain path; the user's Desktop until one is chosen. Never saved.
    static std::string path();
    static void setPath(std::string folder);

    // Query image path, then the paths its query found, in the set's own order.
    using GroupTable = std::vector<std::pair<std::string, std::vector<std::string>>>;

    // One range query per photo, in the order of data, each taking from the tree what no earlier
    // query took; a query that finds two or more paths is a group. threshold is read afresh for
    // every query, so a change made while the analysis runs applies to the queries not yet run.
    // In the Pictures folder, the photo library's derived copies (paths holding "thumb" or
    // "UNADJUSTEDNONRAW") make no query of their own but can still join another photo's group.
    static GroupTable queryGroups(const std::vector<std::pair<std::string, std::uint64_t>>& data,
                                  BKTreeService& bkTree, const std::function<int()>& threshold,
                                  bool inPictures);

    // A group's rows: the query image first, then the other paths found in ascending order.
    static std::vector<std::string> groupRows(const std::string& query,
                                              const std::vector<std::string>& found);

    // The bytes that removing every row but the first of each group frees; a path listed in more
    // than one group is counted once.
    static std::int64_t removableSize(const std::vector<std::vector<std::string>>& groups,
                                      const std::function<std::int64_t(const std::string&)>& sizeOf);

private:
    static inline std::mutex pathMutex_;
    static inline std::optional<std::string> path_; // under pathMutex_
};
