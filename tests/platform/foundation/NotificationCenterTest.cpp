/*
 * Checks which observers a post reaches, on which thread they run, and what happens when an
 * observer changes the list during a delivery. Each test has its own center, so no observers carry
 * over between tests.
 */
#include "platform/foundation/NotificationCenter.hpp"

#include <gtest/gtest.h>

#include <thread>

TEST(NotificationCenter, DeliversToObserversOfTheNameAndSender) {
    NotificationCenter center;
    // Only the addresses matter, as the identity of a sender; a null sender at registration
    // accepts posts from any.
    int sender = 0, other = 0;
    std::vector<std::string> got;
    center.addObserver("Tidvelchange", nullptr,
                       [&](const Notification& n) { got.push_back("any " + n.name); });
    center.addObserver("Tidvelchange", &sender, [&](const Notification&) { got.push_back("from sender"); });
    center.addObserver("other", nullptr, [&](const Notification&) { got.push_back("wrong name"); });

    center.post("Tidvelchange", &other);
    EXPECT_EQ(got, (std::vector<std::string>{"any Tidvelchange"}));
    got.clear();
    center.post("Tidvelchange", &sender);
    EXPECT_EQ(got, (std::vector<std::string>{"any Tidvelchange", "from sender"}));
}

TEST(NotificationCenter, DeliveryIsSynchronousOnThePostingThread) {
    NotificationCenter center;
    std::thread::id seen;
    bool delivered = false;
    center.addObserver("n", nullptr, [&](const Notification& n) {
        seen = std::this_thread::get_id();
        delivered = n.userInfo && n.userInfo->string("k") == "v";
    });
    std::thread poster([&] {
        PropertyList info(PropertyList::Dictionary{{"k", PropertyList("v")}});
        center.post("n", nullptr, info);
        // This runs in the posting thread right after post(), so a delivery put off until later
        // would fail here.
        EXPECT_TRUE(delivered) << "before post() returns";
        EXPECT_EQ(seen, std::this_thread::get_id());
    });
    poster.join();
}

TEST(NotificationCenter, ObserversMayChangeTheCenterDuringADelivery) {
    NotificationCenter center;
    int second = 0, added = 0;
    // Captured by reference, because the first observer is registered before the second one's
    // token exists.
    NotificationCenter::Token secondToken = 0;
    center.addObserver("n", nullptr, [&](const Notification&) {
        center.removeObserver(secondToken);
        center.addObserver("n", nullptr, [&](const Notification&) { ++added; });
    });
    secondToken = center.addObserver("n", nullptr, [&](const Notification&) { ++second; });
    center.post("n");
    EXPECT_EQ(second, 0) << "removed before its turn";
    EXPECT_EQ(added, 0) << "added during the post: not part of it";
    // The first observer adds another one in this post too, but only the one from the earlier post
    // runs, so the count is 1.
    center.post("n");
    EXPECT_EQ(added, 1);
}
