#pragma once
// The record of one module clean: what went where, by position in the module table as it stood
// when the clean started; the counts of what was removed here and handed to Warden; the lists
// handed to Warden and what Warden said of each; and the screen to report to. It is the delegate
// of every Warden request of the clean, so the loop's threads, the thread that delivers Warden's
// reports and the main queue all reach it: every access takes `mutex`.
//
// The clean's lists go to Warden one at a time, so every report belongs to the list in flight and
// a Warden that cannot be installed is asked for once per clean: the lists still waiting are then
// not sent. The clean ends exactly once, with done() or installErrorAndDeleteFile(). An item is
// judged by the list it was sent in: what that list reported processed was removed, and what it
// reported failed but is gone from disk by the end was removed too (and counted by no one).

#include "Warden/HelperProtocol.hpp"
#include "platform/foundation/ItemStamp.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class CleanProtocol;

class CleanManager : public DeleteFilesProgressProtocol, public std::enable_shared_from_this<CleanManager> {
public:
    using IndexMap = std::map<std::int64_t, std::vector<std::int64_t>>;
    using PairMap = std::map<std::int64_t, std::vector<std::pair<std::int64_t, std::int64_t>>>;
    // A category's Warden list: URL text to the bytes the result tree gave the item.
    using WardenFolder = std::map<std::string, std::int64_t>;
    // A category's Warden list: URL text to what the scan listed of the item.
    using WardenStamps = std::unordered_map<std::string, ItemStamp>;

    CleanManager(std::int64_t moduleIndex, std::int64_t totalCategoryNumber,
                 std::shared_ptr<CleanProtocol> cleanService);

    void finished(bool result, const std::vector<std::string>& errorFiles) override;
    void installFail(const std::string& error) override;
    void processed(const std::string& url, std::int64_t size) override;

    // The message shown for an installation error code given as decimal text.
    static std::string installErrorMessage(const std::string& error);

    // Raises `cleanNumber` for a category that handed nothing to Warden. Takes `mutex`.
    void raiseCleanNumber();
    // Takes category ci's list for Warden: its items enter `allFilePathAndSize` now, and the list
    // is sent when no other list of the clean is in flight. Warden's end of the list ends the
    // category unless a further list of it follows (endsCategory false). Takes `mutex`.
    void handOff(std::int64_t ci, WardenFolder items, WardenStamps stamps = {}, bool endsCategory = true);
    // Takes category ci's last list, which is sent only once a list before it had Warden remove
    // the item `after` (a URL text) and the item is not on disk when its turn comes; otherwise
    // the list's items are left and count as failed. Takes `mutex`.
    void handOffAfter(std::int64_t ci, WardenFolder items, WardenStamps stamps, std::string after);
    // Called by the loop once it has examined every category and posted its last report; the
    // clean can end from now on.
    void loopDidFinish();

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
    std::unordered_set<std::string> removedFiles;
    // URL texts of the items CleanGuard kept the clean from touching, in plan order; the clean
    // reports them as not removed.
    std::vector<std::string> refusedFiles;
    // URL texts of the items left because they are no longer what the scan listed, in plan
    // order, and those Warden left that are not either; reported as not removed, on their own.
    std::vector<std::string> changedFiles;
    std::shared_ptr<CleanProtocol> cleanService;

    // Set when the clean ends, for the pruning, by URL text (an item goes to Warden once per
    // clean): what Warden did not remove and is still on disk, which stays in the results, and
    // what the lists Warden finished removed, which leaves them even after an installation failure.
    std::set<std::string> wardenFailedFiles;
    std::set<std::string> wardenRemovedFiles;

private:
    struct WardenList {
        std::int64_t ci = 0;
        WardenFolder items;
        WardenStamps stamps;
        std::unordered_set<std::string> processed;
        std::vector<std::string> errorFiles;
        bool finished = false;
        bool endsCategory = true;
        // Sent only once this item is gone (see handOffAfter).
        std::optional<std::string> after;
    };
    // What the end tells the screen.
    struct Outcome {
        bool result = true;
        std::vector<std::string> errorFiles;
        std::vector<std::string> changedFiles;
        std::int64_t number = 0;
        std::int64_t size = 0;
    };

    // A list as it goes to Warden: the URL texts and, beside each, its stamp's text.
    struct Sending {
        std::vector<std::string> urls;
        std::vector<std::string> stamps;
    };

    // Caller holds `mutex`: the list to send next, if one waits and none is in flight. A list
    // whose item to wait for is still there is finished unsent, all of it failed.
    std::optional<Sending> takeNextToSend();
    // Caller holds `mutex`: whether a list sent before the one at `before` had Warden remove the
    // item, and the item is not on disk now.
    bool removedByWarden(const std::string& url, std::size_t before) const;
    void finishList(WardenList& list);
    // Adds a list and sends it when none is in flight; takes `mutex`.
    void take(WardenList list);
    void send(const Sending& list);
    // Ends the clean when it is over and has not ended yet; call without `mutex`.
    void endIfOver();
    // Sorts the items of the finished lists into removed and failed, testing what Warden reported
    // as failed on disk: an item gone by now counts as removed. Call without `mutex`.
    Outcome settle();

    bool loopFinished_ = false;
    bool ended_ = false;
    std::optional<std::string> installError_;
    std::vector<WardenList> lists_;       // in hand-off order
    std::optional<std::size_t> inFlight_; // index into lists_
    std::size_t nextToSend_ = 0;

    friend class ModuleCleanService;
};
