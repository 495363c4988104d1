/*
 * Gathers progress and percent reports into one batch per thread and hands each batch to the main
 * queue as a single work item. A report joins the calling thread's open batch; the batch's length
 * and age, checked as reports are added, decide when it leaves. Inside an ordered run the batch
 * goes through a sequence, which lets the current part's batches out and parks those of later
 * parts until their turn. A nested run submits to the enclosing part, so the order holds at each
 * depth.
 */
#include "app/MainQueueReporter.hpp"

#include "platform/dispatch/DispatchQueue.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {
using Clock = std::chrono::steady_clock;
// Kept below the allocator's threshold for mapping pages of their own, since a batch is made and
// freed again and again.
constexpr std::size_t maxEvents = 512;
constexpr auto maxAge = std::chrono::milliseconds(5);
} // namespace

// One batch. It shares ownership of the closures, so run() can still call them after the reporter
// that took the reports is destroyed.
struct MainQueueReporter::Pending {
    struct Event {
        std::string path;
        std::int64_t size;
        float step;
        std::uint16_t callback; // index into progresses or percents
        bool isPercent;
    };
    std::vector<std::shared_ptr<const Progress>> progresses;
    std::vector<std::shared_ptr<const ShowPercent>> percents;
    std::vector<Event> events;

    // Runs on the main queue.
    void run() const {
        for (const Event& e : events) {
            if (e.isPercent)
                (*percents[e.callback])(e.step);
            else
                (*progresses[e.callback])(e.path, e.size);
        }
    }

    template <class T>
    std::uint16_t indexOf(std::vector<std::shared_ptr<const T>>& list,
                          const std::shared_ptr<const T>& callback) {
        // Only the last entry is compared: successive reports from one reporter share a slot,
        // while two reporters taking turns as A, B, A fill slots 0, 1 and 2.
        if (list.empty() || list.back() != callback) list.push_back(callback);
        return static_cast<std::uint16_t>(list.size() - 1);
    }
    bool full() const {
        return events.size() >= maxEvents || progresses.size() >= 0xffff || percents.size() >= 0xffff;
    }
};

struct MainQueueReporter::Sequence {
    Sequence(std::size_t count, Sequence* outer, std::size_t outerPart,
             const std::function<void(std::size_t)>& part)
        : count(count), outer(outer), outerPart(outerPart), part(&part), waiting(count), done(count, false),
          remaining(count) {}

    const std::size_t count;
    // Where this sequence's reports go in turn: a part of an enclosing sequence, or the main queue.
    Sequence* const outer;
    const std::size_t outerPart;
    // Points at the caller's closure, valid only until inOrder() returns. A helper that starts
    // later claims an index past the end and leaves without reading it.
    const std::function<void(std::size_t)>* const part;
    std::atomic<std::size_t> next{0};

    std::mutex mutex;
    std::condition_variable finished;
    std::size_t current = 0;                                    // under mutex
    std::vector<std::vector<std::shared_ptr<Pending>>> waiting; // under mutex
    std::vector<bool> done;                                     // under mutex
    std::size_t remaining;                                      // under mutex

    void submit(std::size_t from, std::shared_ptr<Pending> batch) {
        std::lock_guard lock(mutex);
        if (from == current)
            forward(std::move(batch));
        else
            waiting[from].push_back(std::move(batch));
    }

    // Called with the lock held, so batches leave in the order they were let through.
    void forward(std::shared_ptr<Pending> batch) {
        // The outer lock is taken while this one is held, so locks go from the inner sequence
        // outwards.
        if (outer)
            outer->submit(outerPart, std::move(batch));
        else
            DispatchQueue::main().async([batch = std::move(batch)] { batch->run(); });
    }

    void partDone(std::size_t index) {
        std::lock_guard lock(mutex);
        done[index] = true;
        // Parts may finish in any order. With three parts, if 1 and 2 end first, current stays 0;
        // when 0 ends, the loop lets out the batches of 1, then of 2, and stops at 3.
        while (current < count && done[current]) {
            ++current;
            if (current < count) {
                for (auto& batch : waiting[current])
                    forward(std::move(batch));
                waiting[current].clear();
            }
        }
        if (--remaining == 0) finished.notify_all();
    }

    // Claims and runs parts until none is left.
    void work();
};

namespace {

// What one thread has reported and not yet posted, and for which sequence and part it works.
struct ThreadReports {
    ~ThreadReports() { flush(); }

    std::shared_ptr<MainQueueReporter::Pending> pending;
    Clock::time_point oldest;
    Clock::time_point lastFlush;
    MainQueueReporter::Sequence* sequence = nullptr;
    std::size_t part = 0;

    MainQueueReporter::Pending& open() {
        if (!pending) {
            pending = std::make_shared<MainQueueReporter::Pending>();
            pending->events.reserve(maxEvents);
        }
        return *pending;
    }

    void flush() {
        if (!pending || pending->events.empty()) return;
        if (sequence)
            sequence->submit(part, std::move(pending));
        else
            DispatchQueue::main().async([batch = std::move(pending)] { batch->run(); });
        pending.reset();
        lastFlush = Clock::now();
    }

    // Age is looked at only here, without a timer: a held report leaves no sooner than the next
    // report or flush.
    void added() {
        const auto now = Clock::now();
        if (pending->events.size() == 1) {
            oldest = now;
            // A report after a quiet spell goes out at once: it is news, not part of a stream.
            if (now - lastFlush < maxAge) return;
        } else if (!pending->full() && now - oldest < maxAge) {
            return;
        }
        flush();
    }
};

thread_local ThreadReports threadReports;

} // namespace

void MainQueueReporter::Sequence::work() {
    ThreadReports& mine = threadReports;
    for (;;) {
        std::size_t index = next.fetch_add(1);
        if (index >= count) return;
        // What this thread reported before belongs to the part it worked for then.
        mine.flush();
        // Saved because a part may itself call inOrder(), which makes this thread work for an
        // inner sequence before it goes on with the outer part.
        Sequence* savedSequence = mine.sequence;
        std::size_t savedPart = mine.part;
        mine.sequence = this;
        mine.part = index;
        (*part)(index);
        // Must come before partDone(): once current has moved past this part, a batch submitted
        // for it would stay in `waiting` for good.
        mine.flush();
        mine.sequence = savedSequence;
        mine.part = savedPart;
        partDone(index);
    }
}

MainQueueReporter::MainQueueReporter(const Progress& progress, const ShowPercent& showPercent)
    : progress_(progress ? std::make_shared<const Progress>(progress) : nullptr),
      showPercent_(showPercent ? std::make_shared<const ShowPercent>(showPercent) : nullptr),
      owner_(std::this_thread::get_id()) {}

MainQueueReporter::~MainQueueReporter() {
    flush();
}

bool MainQueueReporter::batched() const {
    return std::this_thread::get_id() == owner_;
}

void MainQueueReporter::progress(std::string path, std::int64_t size) const {
    if (!progress_) return;
    Pending& p = threadReports.open();
    p.events.push_back({std::move(path), size, 0.0f, p.indexOf(p.progresses, progress_), false});
    batched() ? threadReports.added() : threadReports.flush();
}

void MainQueueReporter::percent(float step) const {
    if (!showPercent_) return;
    Pending& p = threadReports.open();
    p.events.push_back({{}, 0, step, p.indexOf(p.percents, showPercent_), true});
    batched() ? threadReports.added() : threadReports.flush();
}

void MainQueueReporter::flush() const {
    threadReports.flush();
}

void MainQueueReporter::inOrder(std::size_t count, const std::function<void(std::size_t)>& part) {
    if (count == 0) return;
    ThreadReports& mine = threadReports;
    // Earlier reports must leave before a helper starts, or part 0 on that helper could reach the
    // main queue ahead of them.
    mine.flush();
    auto sequence = std::make_shared<Sequence>(count, mine.sequence, mine.part, part);
    // The caller works too, so it is not counted: on 8 hardware threads, 3 parts give 2 helpers
    // and 20 parts give 7. A hardware_concurrency() of 0 counts as 1, which leaves the parts to
    // the caller.
    const std::size_t helpers =
        std::min<std::size_t>(count - 1, std::max(1u, std::thread::hardware_concurrency()) - 1);
    for (std::size_t i = 0; i < helpers; ++i)
        DispatchQueue::global().async([sequence] { sequence->work(); });
    sequence->work();
    // The caller can run out of parts while helpers are still inside theirs, and those use `part`,
    // which the caller may destroy after the return.
    std::unique_lock lock(sequence->mutex);
    sequence->finished.wait(lock, [&] { return sequence->remaining == 0; });
}
