/*
 * Drives a multi-item request through run and checks the exact order of the reports it sends. The
 * action given to run returns a number for success or nullopt for failure, and a recording
 * progress object turns each report into one string. Comparing the whole list of strings catches
 * extra and misplaced reports as well as missing ones. The watchdog is played by calling the
 * over-time handler from inside the action, so no test has to wait for real time to pass.
 */
#include "Warden/ItemOperation.hpp"

#include <gtest/gtest.h>

#include <mutex>

namespace {
class Progress : public DeleteFilesProgressProtocol {
public:
    void installFail(const std::string&) override {}
    // The number is dropped, so a wrong one would not fail these tests.
    void processed(const std::string& url, std::int64_t) override {
        std::lock_guard lock(m);
        events.push_back("processed " + url);
    }
    void finished(bool result, const std::vector<std::string>& list) override {
        std::lock_guard lock(m);
        std::string e = result ? "finished true" : "finished false";
        for (const auto& item : list)
            e += " " + item;
        events.push_back(e);
    }
    std::mutex m;
    std::vector<std::string> events;
};
} // namespace

TEST(ItemOperationTest, TheWatchdogEndsTheRequestAtTheStuckItem) {
    struct Case {
        const char* what;
        std::size_t stuck; // the item whose watchdog fires while it is worked on
        bool staleFiring;  // the handler of an earlier, reported item fires instead
        std::vector<std::string> events;
        std::vector<std::string> acted;
    };
    const std::string a = "file:///a", b = "file:///b%20x", c = "file:///c", d = "file:///d";
    const Case cases[] = {
        {"stuck in the middle",
         1,
         false,
         {"processed " + a, "finished false " + b + " " + c + " " + d},
         {a, b}},
        {"stuck at the first", 0, false, {"finished false " + a + " " + b + " " + c + " " + d}, {a}},
        {"stuck at the last",
         3,
         false,
         {"processed " + a, "processed " + b, "processed " + c, "finished false " + d},
         {a, b, c, d}},
        {"an earlier item's handler fires late",
         2,
         true,
         {"processed " + a, "processed " + b, "processed " + c, "processed " + d, "finished true"},
         {a, b, c, d}},
    };
    for (const auto& k : cases) {
        auto progress = std::make_shared<Progress>();
        auto operation = std::make_shared<ItemOperation>(std::vector<std::string>{a, b, c, d}, progress);
        std::vector<std::string> acted;
        std::function<void(const std::string&)> first;
        operation->run([&](const std::string& item, const std::string&,
                           const std::shared_ptr<ItemOperation>& op) -> std::optional<std::int64_t> {
            // Recorded before the handler fires, so the stuck item counts as acted on: with stuck
            // at 1, acted already holds a and b.
            acted.push_back(item);
            auto handler = op->overTimeHandler();
            if (!first) first = handler;
            // The size is one past the item's index, so stuck 2 fires during the third item, c. In
            // the stale case the handler taken during a is called with c, and the request must
            // ignore it and go on to d.
            if (acted.size() == k.stuck + 1) (k.staleFiring ? first : handler)(item);
            // Success is returned even after the watchdog fired, yet no "processed" may follow for
            // that item.
            return 1;
        });
        EXPECT_EQ(progress->events, k.events) << k.what;
        EXPECT_EQ(acted, k.acted) << "nothing is done after the final report: " << k.what;
    }
}

TEST(ItemOperationTest, FailuresAreListedAsSentAndTheEndComesOnce) {
    auto progress = std::make_shared<Progress>();
    // The action would return 7 for the last two items, so finding them in the failure list shows
    // that its answer alone does not decide. They are listed exactly as given, with "x/../y" left
    // unshortened.
    const std::vector<std::string> items = {"file:///ok", "file:///fails", "not a url", "file:///x/../y"};
    auto operation = std::make_shared<ItemOperation>(items, progress);
    operation->run([](const std::string& item, const std::string&,
                      const std::shared_ptr<ItemOperation>&) -> std::optional<std::int64_t> {
        if (item == "file:///fails") return std::nullopt;
        return 7;
    });
    // The request has already ended here, so an over-time call must not add a second "finished"
    // event.
    operation->overTime(0);
    EXPECT_EQ(progress->events,
              (std::vector<std::string>{"processed file:///ok",
                                        "finished false file:///fails not a url file:///x/../y"}));
}
