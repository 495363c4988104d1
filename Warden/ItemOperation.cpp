/*
 * Works through a list of items on the request's thread while a watchdog may end the request from
 * another queue. Each item's path is resolved, handed to the caller's act, and its outcome
 * recorded before the next begins. `mutex_` guards `finished_`, `current_` and `errorFiles_`:
 * whichever side sets `finished_` first ends the request, and the other then does nothing.
 * Closures made for an item carry its index, and comparing that with `current_` tells whether they
 * still apply.
 */
#include "Warden/ItemOperation.hpp"

#include "Warden/Helper.hpp"

#include <algorithm>
#include <iterator>

ItemOperation::ItemOperation(std::vector<std::string> urls,
                             std::shared_ptr<DeleteFilesProgressProtocol> progress, WentWith wentWith)
    : urls_(std::move(urls)), progress_(std::move(progress)), client_(XPCConnection::current()),
      wentWith_(std::move(wentWith)) {}

// A request made without a current connection has no client to lose, so it never counts as gone.
bool ItemOperation::clientGone() const {
    return client_ && !client_->isConnected();
}

void ItemOperation::run(const Act& act) {
    // Needs the operation to be owned by a shared_ptr already, since shared_from_this throws
    // otherwise.
    auto self = shared_from_this();
    bool result = true;
    for (std::size_t i = 0; i < urls_.size(); ++i) {
        {
            std::lock_guard lock(mutex_);
            if (finished_) return;
            current_ = i;
        }
        if (clientGone()) {
            // Nobody is left to tell; what was not reached is left as it is.
            std::lock_guard lock(mutex_);
            finished_ = true;
            return;
        }
        const std::string& item = urls_[i];
        const auto path = Helper::handleString(item);
        // An item with no path, or whose path is the root folder, fails without act being called.
        // The mutex is free here: act may ask for the handlers below, which lock it, and overTime
        // must get in while act is stuck.
        const std::optional<std::int64_t> size = path && *path != "/" ? act(item, *path, self) : std::nullopt;
        std::lock_guard lock(mutex_);
        // The watchdog has ended the request and listed this item with the rest.
        if (finished_) return;
        if (!size) {
            // The range starts at the item itself and is closed once the names below it are in. If
            // A fails with A/x left and then B fails, errorFiles_ is A, A/x, B and the ranges are
            // [0, 2) and [2, 3).
            failures_.push_back({path.value_or(std::string()), errorFiles_.size(), 0});
            errorFiles_.push_back(item);
            errorFiles_.insert(errorFiles_.end(), std::make_move_iterator(left_.begin()),
                               std::make_move_iterator(left_.end()));
            failures_.back().end = errorFiles_.size();
            result = false;
        } else if (progress_) {
            progress_->processed(item, *size);
        }
        // Cleared after a success too, or names left by this item would be listed under the next
        // one that fails.
        left_.clear();
        // Reported either way: a watchdog that fires from now on lists only the items after it.
        current_ = i + 1;
    }
    // Asked without the mutex; an item that never had a path cannot be looked up and stays failed.
    std::vector<bool> went(failures_.size(), false);
    if (wentWith_)
        for (std::size_t f = 0; f < failures_.size(); ++f)
            went[f] = !failures_[f].path.empty() && wentWith_(failures_[f].path);
    std::lock_guard lock(mutex_);
    if (finished_) return;
    finished_ = true;
    // Rebuilds the list without the ranges of items that went. With A, A/x, B and only A gone, A
    // is reported with size 0, A/x is dropped with it, and B stays, so the result is still false.
    if (std::find(went.begin(), went.end(), true) != went.end()) {
        std::vector<std::string> still;
        std::size_t from = 0;
        for (std::size_t f = 0; f < failures_.size(); ++f) {
            const Failure& failure = failures_[f];
            still.insert(still.end(), errorFiles_.begin() + static_cast<std::ptrdiff_t>(from),
                         errorFiles_.begin() + static_cast<std::ptrdiff_t>(failure.begin));
            from = failure.end;
            if (!went[f]) {
                still.insert(still.end(), errorFiles_.begin() + static_cast<std::ptrdiff_t>(failure.begin),
                             errorFiles_.begin() + static_cast<std::ptrdiff_t>(failure.end));
            } else if (progress_) {
                progress_->processed(errorFiles_[failure.begin], 0);
            }
        }
        still.insert(still.end(), errorFiles_.begin() + static_cast<std::ptrdiff_t>(from), errorFiles_.end());
        errorFiles_ = std::move(still);
        result = errorFiles_.empty();
    }
    if (progress_) progress_->finished(result, errorFiles_);
}

void ItemOperation::alsoFailed(std::string url) {
    // The item itself names the rest, and the report stays a size a client can take.
    constexpr std::size_t kMostNamed = 256;
    if (left_.size() < kMostNamed) left_.push_back(std::move(url));
}

std::function<void(const std::string&)> ItemOperation::overTimeHandler() {
    std::size_t index;
    {
        std::lock_guard lock(mutex_);
        index = current_;
    }
    // The index is fixed when the handler is made, so one that fires late is recognised as
    // belonging to an earlier item.
    return [self = shared_from_this(), index](const std::string&) { self->overTime(index); };
}

std::function<void()> ItemOperation::progressReporter(std::chrono::steady_clock::duration interval) {
    std::size_t index;
    {
        std::lock_guard lock(mutex_);
        index = current_;
    }
    // `last` starts at creation, so an item done within one interval sends nothing. The time is
    // compared before locking, which keeps frequent calls cheap.
    return [self = shared_from_this(), index, interval, last = std::chrono::steady_clock::now()]() mutable {
        const auto now = std::chrono::steady_clock::now();
        if (now - last < interval) return;
        last = now;
        std::lock_guard lock(self->mutex_);
        // Once the item is reported, or the request has ended, nothing more is said of it.
        if (self->finished_ || self->current_ != index || !self->progress_) return;
        self->progress_->processing(self->urls_[index]);
    };
}

void ItemOperation::overTime(std::size_t index) {
    std::lock_guard lock(mutex_);
    if (finished_ || index < current_) return;
    finished_ = true;
    // With a, b, c sent, a failed and b stuck, the list is a, b, c; had a succeeded, it would be
    // b, c. Names in `left_` stay out, as that vector belongs to the request's thread.
    std::vector<std::string> list = errorFiles_;
    list.insert(list.end(), urls_.begin() + static_cast<std::ptrdiff_t>(current_), urls_.end());
    if (progress_) progress_->finished(false, list);
}
