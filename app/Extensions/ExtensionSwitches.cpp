/*
 * Keeps the set of URLs whose moves are running and carries each request through to its end. A
 * request enters its URL in the set, sends the move with a receiver of its own and returns; the
 * receiver turns whichever callback comes first into an outcome and posts it to the main queue.
 * There the URL leaves the set, the module table is re-pointed if the item moved, and the caller's
 * function runs last.
 */
#include "app/Extensions/ExtensionSwitches.hpp"

#include "Warden/HelperProtocol.hpp"
#include "app/AppModuleService.hpp"
#include "app/Extensions/ExtensionService.hpp"
#include "platform/dispatch/DispatchQueue.hpp"

#include <atomic>

namespace {

// The receiver of one request's callbacks: it knows the URL it was sent for, which the callbacks
// do not carry, and ends the request once.
class MoveReport : public DeleteFilesProgressProtocol {
public:
    MoveReport(ExtensionSwitches::Outcome sent, std::function<void(ExtensionSwitches::Outcome)> end)
        : sent_(std::move(sent)), end_(std::move(end)) {}

    void processed(const std::string&, std::int64_t) override {}
    // On success errorFiles carries the new path, despite its name; a true result with no path,
    // several paths or a relative one counts as not moved.
    void finished(bool result, const std::vector<std::string>& errorFiles) override {
        ExtensionSwitches::Outcome outcome = sent_;
        // One item was sent, so a move that succeeded names its one new path.
        outcome.moved = result && errorFiles.size() == 1 && !errorFiles.front().empty() &&
                        errorFiles.front().front() == '/';
        if (outcome.moved) outcome.newPath = errorFiles.front();
        end(std::move(outcome));
    }
    void installFail(const std::string& error) override {
        ExtensionSwitches::Outcome outcome = sent_;
        outcome.installError = error;
        end(std::move(outcome));
    }

private:
    // Runs on the connection's queue; the outcome is handled on the main queue.
    void end(ExtensionSwitches::Outcome outcome) {
        // Should both callbacks come, or one come twice, the exchange lets just the first through.
        if (ended_.exchange(true)) return;
        DispatchQueue::main().async([end = end_, outcome = std::move(outcome)] { end(outcome); });
    }

    const ExtensionSwitches::Outcome sent_;
    const std::function<void(ExtensionSwitches::Outcome)> end_;
    std::atomic<bool> ended_{false};
};

void settle(std::set<std::string>& moving, const ExtensionSwitches::Outcome& outcome) {
    // Erased after a failure too, or the row's switch would stay disabled; it happens before the
    // caller's function runs, so isMoving already answers false there.
    moving.erase(outcome.sentURL);
    if (!outcome.moved) return;
    auto& modules = AppModuleService::appModules();
    const auto index = static_cast<std::size_t>(ExtensionService::moduleIndex);
    if (index >= modules.size() || !modules[index].categories) return;
    ExtensionService::repoint(*modules[index].categories, outcome.sentURL, outcome.newPath);
}

} // namespace

ExtensionSwitches::ExtensionSwitches() : moving_(std::make_shared<std::set<std::string>>()) {}

bool ExtensionSwitches::request(const URL& url, Ended ended) {
    const std::string sent = url.absoluteString();
    if (!moving_->insert(sent).second) return false;
    Outcome outcome;
    outcome.sentURL = sent;
    // Read before the move is sent, while the URL still tells which folder the item lies in.
    outcome.wasOff = ExtensionService::isSwitchedOff(url);
    auto report = std::make_shared<MoveReport>(
        std::move(outcome), [moving = moving_, ended = std::move(ended)](const Outcome& o) {
            settle(*moving, o);
            if (ended) ended(o);
        });
    ExtensionService::remove(url, report);
    return true;
}

bool ExtensionSwitches::isMoving(const std::string& url) const {
    return moving_->count(url) > 0;
}

std::size_t ExtensionSwitches::movesRunning() const {
    return moving_->size();
}

std::string ExtensionSwitches::failureText(const Outcome& outcome, const Localized& localized) {
    if (outcome.moved) return "";
    const std::string key = outcome.wasOff ? "%@ could not be switched on." : "%@ could not be switched off.";
    std::string text = localized ? localized(key) : key;
    const auto sent = URL::string(outcome.sentURL);
    const std::string name = sent ? sent->lastPathComponent() : outcome.sentURL;
    // Filled in before the install error is appended, so a "%@" within that error is left as it
    // is.
    if (auto at = text.find("%@"); at != std::string::npos) text.replace(at, 2, "\u201c" + name + "\u201d");
    if (outcome.installError && !outcome.installError->empty()) text += "\n\n" + *outcome.installError;
    return text;
}
