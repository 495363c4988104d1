/*
 * Queues a clean's lists for Warden and judges the result once everything is in. A list enters
 * through take, which sends it if nothing is in flight; otherwise it waits until finished moves on
 * to it. The mutex guards this state and is released before a list is sent or a report posted to
 * the main queue. The end needs loopDidFinish plus either a full cleanNumber or an installation
 * failure; endIfOver tests for that, and settle then sorts the items.
 */
#include "app/CleanManager.hpp"

#include "app/CleanProtocol.hpp"
#include "app/ModuleCleanService.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/URL.hpp"

#include <algorithm>

CleanManager::CleanManager(std::int64_t moduleIndex, std::int64_t totalCategoryNumber,
                           std::shared_ptr<CleanProtocol> cleanService)
    : totalCategoryNumer(totalCategoryNumber), moduleIndex(moduleIndex),
      cleanService(std::move(cleanService)) {}

void CleanManager::raiseCleanNumber() {
    std::lock_guard guard(mutex);
    if (cleanNumber < totalCategoryNumer) ++cleanNumber;
}

void CleanManager::handOff(std::int64_t ci, WardenFolder items, WardenStamps stamps, bool endsCategory) {
    WardenList list;
    list.ci = ci;
    list.items = std::move(items);
    list.stamps = std::move(stamps);
    list.endsCategory = endsCategory;
    take(std::move(list));
}

// endsCategory stays true here, so this list's end counts the category. The earlier list holding
// the `after` item must be handed over with endsCategory false, or the category counts twice and
// the clean could end too early.
void CleanManager::handOffAfter(std::int64_t ci, WardenFolder items, WardenStamps stamps, std::string after) {
    WardenList list;
    list.ci = ci;
    list.items = std::move(items);
    list.stamps = std::move(stamps);
    list.after = std::move(after);
    take(std::move(list));
}

void CleanManager::take(WardenList list) {
    std::optional<Sending> urls;
    {
        std::lock_guard guard(mutex);
        // Read before the list is moved away, and recorded even for a list that has to wait, since
        // processed looks sizes up here.
        for (const auto& [url, size] : list.items)
            allFilePathAndSize[url] = size;
        lists_.push_back(std::move(list));
        if (installError_) {
            // Warden could not be installed for this clean: what waits is not sent, and its items
            // stay where they are.
            nextToSend_ = lists_.size();
            return;
        }
        urls = takeNextToSend();
    }
    // Sent without the lock: std::mutex is not recursive, so a report delivered on this thread
    // during the call would block on it.
    if (urls) send(*urls);
}

void CleanManager::finishList(WardenList& list) {
    list.finished = true;
    if (list.endsCategory && cleanNumber < totalCategoryNumer) ++cleanNumber;
}

std::optional<CleanManager::Sending> CleanManager::takeNextToSend() {
    if (inFlight_) return std::nullopt;
    // With none in flight, the lists before this one are finished, so its `after` item can be
    // judged for good. One call may pass several lists: if lists 1 and 2 wait for items still on
    // disk and list 3 for nothing, 1 and 2 finish unsent and 3 is sent.
    for (; nextToSend_ < lists_.size(); ++nextToSend_) {
        WardenList& list = lists_[nextToSend_];
        if (!list.after || removedByWarden(*list.after, nextToSend_)) break;
        // What waits for an item Warden did not remove stays where it is.
        for (const auto& [url, size] : list.items)
            list.errorFiles.push_back(url);
        finishList(list);
    }
    if (nextToSend_ >= lists_.size()) return std::nullopt;
    // Kept as an index, because take may grow lists_ and move its elements while Warden works.
    inFlight_ = nextToSend_++;
    const WardenList& list = lists_[*inFlight_];
    Sending out;
    out.urls.reserve(list.items.size());
    out.stamps.reserve(list.items.size());
    for (const auto& [url, size] : list.items) {
        out.urls.push_back(url);
        const auto stamp = list.stamps.find(url);
        // A missing stamp becomes an empty text, so that both vectors keep the same length and
        // positions match.
        out.stamps.push_back(stamp == list.stamps.end() ? std::string() : stamp->second.text());
    }
    return out;
}

// Absence from disk is not enough: a finished list must have reported the item processed and not
// named it as an error. A URL text that does not parse counts as not removed, which keeps the
// waiting items in place.
bool CleanManager::removedByWarden(const std::string& url, std::size_t before) const {
    const std::optional<URL> item = URL::string(url);
    if (!item || FileManager::defaultManager().itemExists(item->path())) return false;
    for (std::size_t at = 0; at < before; ++at) {
        const WardenList& list = lists_[at];
        if (list.finished && list.items.count(url) && list.processed.count(url) &&
            std::find(list.errorFiles.begin(), list.errorFiles.end(), url) == list.errorFiles.end())
            return true;
    }
    return false;
}

void CleanManager::send(const Sending& list) {
    ModuleCleanService::handToWarden(list.urls, list.stamps, shared_from_this());
}

// Has to follow the last hand-off: once this flag is set the clean may end, and a list taken later
// would miss the result.
void CleanManager::loopDidFinish() {
    {
        std::lock_guard guard(mutex);
        loopFinished_ = true;
    }
    endIfOver();
}

// The mark is made at once, so that it is there when the list is judged; only the screen's
// progress waits for the main queue. The size shown is the one recorded at hand-off, or 0 for a
// URL text never handed over, not the one passed in.
void CleanManager::processed(const std::string& url, std::int64_t) {
    {
        std::lock_guard guard(mutex);
        if (inFlight_) lists_[*inFlight_].processed.insert(url);
    }
    auto self = shared_from_this();
    DispatchQueue::main().async([self, url] {
        std::int64_t size = 0;
        std::shared_ptr<CleanProtocol> screen;
        {
            std::lock_guard guard(self->mutex);
            auto it = self->allFilePathAndSize.find(url);
            if (it != self->allFilePathAndSize.end()) size = it->second;
            screen = self->cleanService;
        }
        if (screen) screen->progress(url, size);
    });
}

// If one of three items was processed and Warden says false without names, all three are noted as
// errors, yet settle still counts the processed one as removed and tests the other two on disk.
void CleanManager::finished(bool result, const std::vector<std::string>& errorFiles) {
    std::optional<Sending> next;
    {
        std::lock_guard guard(mutex);
        // A report with no list in flight belongs to no list of this clean.
        if (!inFlight_) return;
        WardenList& list = lists_[*inFlight_];
        finishList(list);
        list.errorFiles = errorFiles;
        // Warden said "false" without naming an item: nothing of the list can pass for removed.
        if (!result && errorFiles.empty())
            for (const auto& [url, size] : list.items)
                list.errorFiles.push_back(url);
        inFlight_.reset();
        if (!installError_) next = takeNextToSend();
    }
    if (next) send(*next);
    endIfOver();
}

// The list in flight and those waiting stay unfinished, so settle makes the result false without
// sorting their items into removed or failed. Clearing inFlight_ makes a later finished return
// early.
void CleanManager::installFail(const std::string& error) {
    {
        std::lock_guard guard(mutex);
        if (!inFlight_ || installError_) return;
        inFlight_.reset();
        installError_ = error;
        nextToSend_ = lists_.size();
    }
    endIfOver();
}

// The loop's thread and Warden's may arrive together; ended_ is tested and set under one lock, so
// only one goes on. With a total of 0 the clean can end as soon as the loop has.
void CleanManager::endIfOver() {
    bool install = false;
    {
        std::lock_guard guard(mutex);
        if (ended_ || !loopFinished_) return;
        install = installError_.has_value();
        // Without an installation failure the clean is over when every category is finished:
        // those that handed nothing over, and those whose list Warden has finished.
        if (!install && cleanNumber < totalCategoryNumer) return;
        ended_ = true;
    }
    Outcome outcome = settle();
    auto self = shared_from_this();
    if (install) {
        const std::string message = installErrorMessage(*installError_);
        DispatchQueue::main().async([self, message, outcome] {
            ModuleCleanService::wardenInstallError(self);
            std::shared_ptr<CleanProtocol> screen;
            {
                std::lock_guard guard(self->mutex);
                screen = self->cleanService;
            }
            ModuleCleanService::cleanDidEnd(self->moduleIndex);
            if (screen) screen->installErrorAndDeleteFile(message, outcome.number, outcome.size);
        });
        return;
    }
    DispatchQueue::main().async([self, outcome] {
        ModuleCleanService::updateModuleCategoryAndDetail(self);
        std::shared_ptr<CleanProtocol> screen;
        {
            std::lock_guard guard(self->mutex);
            screen = self->cleanService;
        }
        ModuleCleanService::cleanDidEnd(self->moduleIndex);
        if (!screen) return;
        if (!outcome.changedFiles.empty()) screen->changedSinceScan(outcome.changedFiles);
        screen->done(outcome.result, outcome.errorFiles, outcome.number, outcome.size);
    });
}

// Take a of 10 bytes, b of 20 and c of 30, with a processed, b and c named as errors and c gone
// from disk: a adds 1 item and 10 bytes, c is removed but uncounted, and b fails and makes the
// result false.
CleanManager::Outcome CleanManager::settle() {
    // Once ended, nothing writes the lists any more; they are read here without the lock held
    // over the disk tests.
    Outcome outcome;
    std::set<std::string> failed;
    std::set<std::string> removed;
    std::vector<std::string> changedByWarden;
    for (const WardenList& list : lists_) {
        if (!list.finished) {
            outcome.result = false;
            continue;
        }
        std::set<std::string> against;
        for (const std::string& url : list.errorFiles)
            // Only this list's own items count against it, and only those not reported done.
            if (list.items.count(url) && !list.processed.count(url)) against.insert(url);
        for (const auto& [url, bytes] : list.items) {
            if (!against.count(url)) {
                removed.insert(url);
                outcome.number += 1;
                outcome.size += bytes;
                continue;
            }
            std::optional<URL> parsed = URL::string(url);
            if (parsed && !FileManager::defaultManager().itemExists(parsed->path())) {
                // Gone by now: removed, only not by this list, so it is not counted.
                removed.insert(url);
                continue;
            }
            failed.insert(url);
            outcome.result = false;
            // Warden leaves what is not the item listed; said so when this process can tell.
            const auto stamp = list.stamps.find(url);
            if (parsed && stamp != list.stamps.end() && stamp->second.type != ItemStamp::Type::none &&
                FileManager::defaultManager().checkListedItem(parsed->path(), stamp->second) ==
                    ItemStamp::changed())
                changedByWarden.push_back(url);
        }
    }
    // In the order the items were handed over.
    for (const WardenList& list : lists_)
        for (const auto& [url, bytes] : list.items)
            if (failed.count(url)) outcome.errorFiles.push_back(url);
    std::lock_guard guard(mutex);
    if (!refusedFiles.empty() || !changedFiles.empty()) {
        outcome.result = false;
        // Both inserts go to the front, so the final order is refused, changed, then Warden's
        // failures.
        outcome.errorFiles.insert(outcome.errorFiles.begin(), changedFiles.begin(), changedFiles.end());
        outcome.errorFiles.insert(outcome.errorFiles.begin(), refusedFiles.begin(), refusedFiles.end());
    }
    // Joined only after errorFiles is complete: these URL texts are already there as failures and
    // would otherwise be named twice.
    changedFiles.insert(changedFiles.end(), changedByWarden.begin(), changedByWarden.end());
    outcome.changedFiles = changedFiles;
    outcome.number += commonCleanFileNumber;
    outcome.size += commonCleanFileSize;
    wardenFailedFiles = std::move(failed);
    wardenRemovedFiles = std::move(removed);
    return outcome;
}

namespace {

// An optional leading sign, then decimal digits only; anything else, and a value beyond 64 bits,
// reads as 0.
std::int64_t decimalOrZero(const std::string& text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size()) return 0;
    std::uint64_t magnitude = 0;
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return 0;
        const auto digit = static_cast<std::uint64_t>(text[i] - '0');
        // Tests before multiplying, so the magnitude cannot overflow. For a positive number,
        // 922337203685477580 may still take a final 7, but with 8 the bound drops to
        // 922337203685477579 and the text reads as 0.
        if (magnitude > (limit - digit) / 10) return 0;
        magnitude = magnitude * 10 + digit;
    }
    return negative ? static_cast<std::int64_t>(-magnitude) : static_cast<std::int64_t>(magnitude);
}

} // namespace

// Text that is no number reads as 0 and takes the default, as an unlisted code does: "1021" gives
// the canceled prompt, "abc" the unknown error.
std::string CleanManager::installErrorMessage(const std::string& error) {
    const std::int64_t code = decimalOrZero(error);
    switch (code) {
    case 1000:
        return "A failure when referencing a bundle that doesn't exist";
    case 1001:
        return "A failure when trying to get the SecStaticCode for a bundle, but it is unsigned";
    case 1002:
        return "Unknown failure when calling SecStaticCodeCreateWithPath";
    case 1003:
        return "Unknown failure when calling SecCodeCopySigningInformation for a bundle";
    case 1010:
        return "Failure when calling SMJobBless";
    case 1020:
        return "Authorization was denied by the system when asking a user for authorization";
    case 1021:
        return "The user canceled a prompt for authorization";
    case 1022:
        return "Unable to prompt the user (interaction disallowed)";
    case 1023:
        return "Unknown failure when prompting the user for authorization";
    default:
        return "Unkown Error!";
    }
}
