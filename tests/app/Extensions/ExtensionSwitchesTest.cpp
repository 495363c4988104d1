/*
 * Checks that switching an extension on or off sends one move per item at a time, re-points its
 * row on success and reports a failure in words. A request passes through ExtensionService to a
 * replaced Warden hook, which keeps the URLs and the delegate until the test answers. The answer
 * comes from another thread, and the main queue is then drained so that its effects are visible to
 * the checks. The rows live in the shared module table, which the fixture fills before a test and
 * restores afterwards. The hook must be in place before the first request.
 */
#include "app/Extensions/ExtensionSwitches.hpp"

#include "Warden/HelperProtocol.hpp"
#include "app/AppModuleService.hpp"
#include "app/Extensions/ExtensionService.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "tests/app/ModuleTableSupport.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Takes the switch requests instead of Warden and answers them when the test says, from a thread
// of its own as the channel does.
class HeldMoves {
public:
    // The hook captures this object's address, so the object has to stay where it is while
    // installed, and the destructor takes the hook out again.
    HeldMoves() {
        ExtensionService::setWardenMoveFiles([this](const std::vector<std::string>& urls,
                                                    const std::shared_ptr<DeleteFilesProgressProtocol>& d) {
            requests.emplace_back(urls, d);
        });
    }
    ~HeldMoves() { ExtensionService::setWardenMoveFiles(nullptr); }

    enum class Answer { moved, failed, installFailed, movedWithoutPath };
    // The request number is the order of arrival, from 0. The new path matters to the moved answer
    // alone; the other answers ignore it.
    void answer(std::size_t request, Answer answer, const std::string& newPath = "") {
        // Copies the entry, so the delegate stays alive and the list may grow while the answer is
        // being delivered.
        auto [urls, delegate] = requests.at(request);
        // The thread uses this call's parameters by reference, which holds because it is joined
        // before the call returns.
        std::thread([&, urls, delegate] {
            switch (answer) {
            case Answer::moved:
                delegate->processed(urls.front(), 0);
                delegate->finished(true, {newPath});
                break;
            case Answer::failed:
                delegate->finished(false, urls);
                break;
            case Answer::installFailed:
                delegate->installFail("The helper could not be installed.");
                break;
            case Answer::movedWithoutPath:
                delegate->finished(true, {});
                break;
            }
        }).join();
        // The outcome is handled on the main queue. Without this drain the checks after an answer
        // would still see the old state.
        MainQueue::drain();
    }

    std::vector<std::pair<std::vector<std::string>, std::shared_ptr<DeleteFilesProgressProtocol>>> requests;
};

// The same two places in both notations: requests and rows carry URLs with "%20", while Warden's
// answer names a plain path with a blank.
const std::string onURL = "file:///Library/LaunchAgents/com.vendor.helper.plist";
const std::string offURL = "file:///Library/LaunchAgents%20Display/com.vendor.helper.plist";
const std::string offPath = "/Library/LaunchAgents Display/com.vendor.helper.plist";
const std::string onPath = "/Library/LaunchAgents/com.vendor.helper.plist";

class ExtensionSwitchesTest : public ::testing::Test {
protected:
    void SetUp() override {
        MainQueue::drain();
        Category agents;
        // The first category holds the item under test and a neighbour. The second holds an item
        // of the same file name in a user's folder, which must never follow the first.
        agents.files = {moduletable::node(0, 10, 0, {}, onURL),
                        moduletable::node(1, 10, 0, {}, "file:///Library/LaunchAgents/other.plist")};
        Category panes;
        panes.files = {
            moduletable::node(0, 10, 0, {}, "file:///Users/a/Library/LaunchAgents/com.vendor.helper.plist")};
        moduletable::setCategories(ExtensionService::moduleIndex, {agents, panes});
    }
    void TearDown() override { moduletable::shippedTable(); }

    std::string rowURL(std::size_t category, std::size_t row) {
        return (*AppModuleService::appModules()[ExtensionService::moduleIndex].categories)[category]
            .files[row]
            ->url.absoluteString();
    }
};

} // namespace

// A switch sends its move once, however often it is clicked before the end; the end frees it,
// moves the row sent when the item moved, and leaves everything as it was when it did not.
TEST_F(ExtensionSwitchesTest, OneMovePerSwitchUntilItEnds) {
    using Answer = HeldMoves::Answer;
    // The last field says whether the user must be given a failure text.
    struct Case {
        const char* name;
        int clicks;
        Answer answer;
        std::string rowAfter;
        bool told;
    };
    // A success without a path counts as a failure: there is no place to point the row to, so it
    // keeps its URL and the user is told.
    const Case cases[] = {
        {"moved", 1, Answer::moved, offURL, false},
        {"three clicks, moved", 3, Answer::moved, offURL, false},
        {"failed", 2, Answer::failed, onURL, true},
        {"Warden not installed", 1, Answer::installFailed, onURL, true},
        {"moved, says Warden, but names no place", 1, Answer::movedWithoutPath, onURL, true},
    };
    for (const Case& c : cases) {
        // Called again for each case because a case that moved the item leaves its row on the off
        // URL.
        SetUp();
        HeldMoves warden;
        ExtensionSwitches switches;
        std::vector<ExtensionSwitches::Outcome> ends;
        const URL item = *URL::string(onURL);
        std::vector<bool> accepted;
        // Three clicks must give true, false, false and a single request, as the first move is
        // still unanswered.
        for (int i = 0; i < c.clicks; ++i)
            accepted.push_back(switches.request(item, [&ends](const ExtensionSwitches::Outcome& o) {
                EXPECT_TRUE(MainQueue::isMainThread());
                ends.push_back(o);
            }));
        ASSERT_EQ(warden.requests.size(), 1u) << c.name;
        EXPECT_EQ(warden.requests[0].first, std::vector<std::string>{onURL}) << c.name;
        EXPECT_TRUE(accepted.front()) << c.name;
        for (std::size_t i = 1; i < accepted.size(); ++i)
            EXPECT_FALSE(accepted[i]) << c.name;
        EXPECT_TRUE(switches.isMoving(onURL)) << c.name;

        // The off path is passed for the failing answers as well; they drop it, so the row is
        // expected to stay on the on URL.
        warden.answer(0, c.answer, offPath);
        EXPECT_FALSE(switches.isMoving(onURL)) << c.name;
        EXPECT_EQ(switches.movesRunning(), 0u) << c.name;
        // A refused click passed a callback too. One end in total shows that just the accepted
        // request's callback ran.
        ASSERT_EQ(ends.size(), 1u) << c.name;
        // The outcome names the URL as it was sent, even when the row has moved on to a new one by
        // then.
        EXPECT_EQ(ends[0].sentURL, onURL) << c.name;
        EXPECT_EQ(rowURL(0, 0), c.rowAfter) << c.name;
        // Nothing else moves: not the other item, not the user's item of the same name.
        EXPECT_EQ(rowURL(0, 1), "file:///Library/LaunchAgents/other.plist") << c.name;
        EXPECT_EQ(rowURL(1, 0), "file:///Users/a/Library/LaunchAgents/com.vendor.helper.plist") << c.name;
        EXPECT_EQ(ExtensionSwitches::failureText(ends[0]).empty(), !c.told) << c.name;
        // Free again: the next click sends again.
        EXPECT_TRUE(switches.request(*URL::string(c.rowAfter), {})) << c.name;
        EXPECT_EQ(warden.requests.size(), 2u) << c.name;
    }
}

TEST_F(ExtensionSwitchesTest, OffThenOnAgainAndTwoItemsAtOnce) {
    HeldMoves warden;
    ExtensionSwitches switches;
    ASSERT_TRUE(switches.request(*URL::string(onURL), {}));
    warden.answer(0, HeldMoves::Answer::moved, offPath);
    ASSERT_EQ(rowURL(0, 0), offURL);
    EXPECT_TRUE(ExtensionService::isSwitchedOff(*URL::string(rowURL(0, 0))));
    // Sends the row's current URL, which is now the off one, so the second move goes the other
    // way.
    ASSERT_TRUE(switches.request(*URL::string(rowURL(0, 0)), {}));
    EXPECT_EQ(warden.requests[1].first, std::vector<std::string>{offURL});
    warden.answer(1, HeldMoves::Answer::moved, onPath);
    EXPECT_EQ(rowURL(0, 0), onURL);
    EXPECT_FALSE(ExtensionService::isSwitchedOff(*URL::string(rowURL(0, 0))));

    // Two items at once, answered the other way round: each answer re-points its own row.
    ASSERT_TRUE(switches.request(*URL::string(onURL), {}));
    // This is request 3 and the one above is request 2, since the off and on moves already took 0
    // and 1.
    ASSERT_TRUE(switches.request(*URL::string("file:///Library/LaunchAgents/other.plist"), {}));
    EXPECT_EQ(switches.movesRunning(), 2u);
    // Answering the later request first must end that move alone: its row changes while the other
    // item is still moving and still shows its old URL.
    warden.answer(3, HeldMoves::Answer::moved, "/Library/LaunchAgents Display/other.plist");
    EXPECT_TRUE(switches.isMoving(onURL));
    EXPECT_EQ(rowURL(0, 0), onURL);
    EXPECT_EQ(rowURL(0, 1), "file:///Library/LaunchAgents%20Display/other.plist");
    warden.answer(2, HeldMoves::Answer::failed);
    EXPECT_EQ(rowURL(0, 0), onURL);
    EXPECT_EQ(switches.movesRunning(), 0u);
}

// The user reads which item and which way; an installation error adds why.
TEST(ExtensionSwitchesTextTest, AFailedMoveNamesTheItemAndTheWay) {
    ExtensionSwitches::Outcome off;
    off.sentURL = "file:///Library/Internet%20Plug-Ins/Flash%20Player.plugin/";
    // The name is the last part of the URL with "%20" turned back into a blank and the bundle's
    // slash dropped.
    EXPECT_EQ(ExtensionSwitches::failureText(off),
              "\u201cFlash Player.plugin\u201d could not be switched off.");
    ExtensionSwitches::Outcome on = off;
    // An item that was off was being switched on, so this flag picks the closing word of the
    // sentence. The installation error follows after an empty line.
    on.wasOff = true;
    on.installError = "No rights.";
    EXPECT_EQ(ExtensionSwitches::failureText(on),
              "\u201cFlash Player.plugin\u201d could not be switched on.\n\nNo rights.");
    ExtensionSwitches::Outcome moved = off;
    // An empty text means there is nothing to tell the user.
    moved.moved = true;
    EXPECT_EQ(ExtensionSwitches::failureText(moved), "");
}
