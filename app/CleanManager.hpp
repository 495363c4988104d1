#pragma once
// The record of one module clean: what went where, by position in the module table as it stood
// when the clean started; the counts of what was removed here and handed to Warden; and the screen
// to report to. It is the delegate of every Warden request of the clean, so the loop's thread, the
// thread that delivers Warden's reports and the main queue all reach it: every access takes `mutex`.

#include "Warden/HelperProtocol.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class CleanProtocol;

class CleanManager : public DeleteFilesProgressProtocol, public std::enable_shared_from_this<CleanManager> {
public:
    using IndexMap = std::map<std::int64_t, std::vector<std::int64_t>>;
    using PairMap = std::map<std::int64_t, std::vector<std::pair<std::int64_t, std::int64_t>>>;

    CleanManager(std::int64_t moduleIndex, std::int64_t totalCategoryNumber,
                 std::shared_ptr<CleanProtocol> cleanService);

    void finished(bool result, const std::vector<std::string>& errorFiles) override;
    void installFail(const std::string& error) override;
    void processed(const std::string& url, std::int64_t size) override;

    // The message shown for an installation error code given as decimal text.
    static std::string installErrorMessage(const std::string& error);

    // Raises `cleanNumber` and tells whether this raise ended the clean. Takes `mutex`.
    bool raiseCleanNumber();
    // Called by the loop once it has examined every category: install failures reported while it
    // was still recording are handled now, when the index maps are complete.
    void loopDidFinish();
    // Posts the full pruning and then done() to the main queue, with Warden's combined result.
    void endClean();
    // The bytes and number of items freed: everything removed here plus what Warden did not report
    // as failed. Caller holds `mutex`.
    std::int64_t freedNumber() const;
    std::int64_t freedSize() const;

    std::mutex mutex;

    std::int64_t cleanNumber = 0;
    std::int64_t totalCategoryNumer = 0;
    std::int64_t moduleIndex = 0;
    std::unordered_map<std::string, std::int64_t> allFilePathAndSize;
    IndexMap commonCleanRemoveFolderDict;
    PairMap commonCleanChildrenRemoveFolderDict;
    std::int64_t commonCleanFileNumber = 0;
    std::int64_t commonCleanFileSize = 0;
    IndexMap wardenRemoveFolderDict;
    PairMap wardenChildrenRemoveFolderDict;
    std::int64_t helperFileNumber = 0;
    std::int64_t helperFileSize = 0;
    // URL texts of the rows' items removed here, or found already gone.
    std::set<std::string> removedFiles;
    std::shared_ptr<CleanProtocol> cleanService;

    // Warden's reports over every list of the clean: true only while no list has failed, and the
    // items that failed, which are still on disk and stay in the results.
    bool wardenResult = true;
    std::vector<std::string> wardenErrorFiles;
    std::set<std::string> wardenFailedFiles;
    std::int64_t wardenFailedNumber = 0;
    std::int64_t wardenFailedSize = 0;

private:
    void handleInstallFail(const std::string& error);

    bool loopFinished_ = false;
    std::vector<std::string> pendingInstallErrors_;

    friend class ModuleCleanService;
};
