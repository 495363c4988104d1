#pragma once
// A module screen that records what the clean engine tells it, and a scripted Warden that answers
// the engine's hand-offs the way the privileged channel does: on a thread of its own, in order.

#include "app/CleanProtocol.hpp"
#include "app/ModuleCleanService.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/dispatch/MainQueue.hpp"

#include <algorithm>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cleansupport {

struct Done {
    bool result;
    std::vector<std::string> errorFiles;
    std::int64_t number;
    std::int64_t size;
};

struct InstallError {
    std::string message;
    std::int64_t number;
    std::int64_t size;
};

class RecordingScreen : public CleanProtocol {
public:
    void progress(const std::string& text, std::int64_t size) override {
        offMain = offMain || !MainQueue::isMainThread();
        progresses.emplace_back(text, size);
    }
    void showPercent(float percent) override {
        offMain = offMain || !MainQueue::isMainThread();
        percents.push_back(percent);
    }
    void changedSinceScan(const std::vector<std::string>& urls) override {
        offMain = offMain || !MainQueue::isMainThread();
        changes.push_back(urls);
    }
    void done(bool result, const std::vector<std::string>& errorFiles, std::int64_t number,
              std::int64_t size) override {
        offMain = offMain || !MainQueue::isMainThread();
        dones.push_back(Done{result, errorFiles, number, size});
        if (onDone) onDone();
    }
    void installErrorAndDeleteFile(const std::string& message, std::int64_t number,
                                   std::int64_t size) override {
        offMain = offMain || !MainQueue::isMainThread();
        installErrors.push_back(InstallError{message, number, size});
    }
    void installFail(const std::string&) override {}
    void processed(const std::string&, std::int64_t) override {}
    void finished(bool, const std::vector<std::string>&) override {}

    bool ended() const { return !dones.empty() || !installErrors.empty(); }

    std::vector<std::pair<std::string, std::int64_t>> progresses;
    std::vector<float> percents;
    std::vector<Done> dones;
    // What changedSinceScan said, each time.
    std::vector<std::vector<std::string>> changes;
    std::vector<InstallError> installErrors;
    std::function<void()> onDone;
    bool offMain = false;
};

// How the stand-in answers one list: the paths it reports as failed (all others are processed,
// unless `processed` names the ones reported so), or an installation error code. `before` runs on
// the stand-in's thread before it reports, as Warden's own work would.
struct Answer {
    Answer(std::vector<std::string> failed = {}, std::optional<std::string> installError = std::nullopt)
        : failed(std::move(failed)), installError(std::move(installError)) {}

    std::vector<std::string> failed;
    std::optional<std::string> installError;
    std::optional<std::vector<std::string>> processed;
    std::function<void()> before;
};

// Holds a stand-in's work back until the test lets it go; it goes at the latest when the guard
// made by openOnExit() leaves its scope, so a failed assertion cannot leave a thread waiting.
class Gate {
public:
    void open() {
        std::lock_guard guard(mutex_);
        if (!opened_) promise_.set_value();
        opened_ = true;
    }
    void wait() const { future_.wait(); }

private:
    std::mutex mutex_;
    bool opened_ = false;
    std::promise<void> promise_;
    std::shared_future<void> future_ = promise_.get_future().share();
};

struct OpenOnExit {
    std::shared_ptr<Gate> gate;
    ~OpenOnExit() { gate->open(); }
};

class ScriptedWarden {
public:
    explicit ScriptedWarden(
        std::function<Answer(std::size_t list, const std::vector<std::string>& urls)> script)
        : script_(std::move(script)) {
        ModuleCleanService::setWardenDeleteFiles(
            [this](const std::vector<std::string>& urls,
                   const std::shared_ptr<DeleteFilesProgressProtocol>& d) {
                std::size_t index = 0;
                {
                    std::lock_guard guard(mutex_);
                    index = lists_.size();
                    lists_.push_back(urls);
                }
                Answer answer = script_(index, urls);
                queue_.async([urls, d, answer] {
                    if (answer.before) answer.before();
                    if (answer.installError) {
                        d->installFail(*answer.installError);
                        return;
                    }
                    for (const auto& url : urls) {
                        const auto& listed = answer.processed ? *answer.processed : answer.failed;
                        const bool named = std::find(listed.begin(), listed.end(), url) != listed.end();
                        if (named == answer.processed.has_value()) d->processed(url, 0);
                    }
                    d->finished(answer.failed.empty(), answer.failed);
                });
            });
    }
    ~ScriptedWarden() {
        ModuleCleanService::setWardenDeleteFiles(nullptr);
        queue_.sync([] {});
    }

    std::vector<std::vector<std::string>> lists() {
        std::lock_guard guard(mutex_);
        return lists_;
    }

private:
    std::function<Answer(std::size_t, const std::vector<std::string>&)> script_;
    std::mutex mutex_;
    std::vector<std::vector<std::string>> lists_;
    DispatchQueue queue_{"test-warden"};
};

} // namespace cleansupport
