/*
 * Sums handled bytes atomically and has postUpTo claim the hundredths newly reached, so racing
 * callers never post one twice.
 */
#include "app/Duplicate/DuplicateHashProgress.hpp"

#include "platform/dispatch/DispatchQueue.hpp"

#include <algorithm>
#include <utility>

DuplicateHashProgress::DuplicateHashProgress(std::int64_t totalBytes, ShowPercent showPercent)
    : totalBytes_(totalBytes), showPercent_(std::move(showPercent)) {}

void DuplicateHashProgress::advance(std::int64_t bytes) {
    // With a total of zero there is no division, and finish() posts the whole stage.
    if (totalBytes_ <= 0 || bytes <= 0) return;
    const std::int64_t done = doneBytes_.fetch_add(bytes) + bytes;
    // Below a hundred, so the last hundredth is finish()'s and comes after every digest.
    const double share = static_cast<double>(done) / static_cast<double>(totalBytes_);
    postUpTo(std::min(99, static_cast<int>(share * 100)));
}

void DuplicateHashProgress::finish() {
    postUpTo(100);
}

void DuplicateHashProgress::postUpTo(int hundredths) {
    int from = posted_.load();
    // A failed exchange reloads from: a thread at 42 finding 45 posted gives up. Success from 40
    // to 43 leaves from at 40, a step of 0.03.
    while (from < hundredths && !posted_.compare_exchange_weak(from, hundredths)) {
    }
    if (from >= hundredths || !showPercent_) return;
    const float step = static_cast<float>(hundredths - from) / 100.0f;
    // Copies the callback, so the block may outlive this object.
    DispatchQueue::main().async([show = showPercent_, step] { show(step); });
}
