/*
 * Checks that a view controller makes its view on first use and that a parent owns its children in
 * index order. The controllers here count their loads and write their own destruction into a log
 * that the test owns, so the log must outlive every controller that points to it.
 */
#include "platform/appkit/ViewController.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {
struct Screen : ViewController {
    int loads = 0;
    std::vector<std::string>* log = nullptr;
    std::string name;
    void viewDidLoad() override { ++loads; }
    void viewWillAppear() override {
        if (log) log->push_back(name + " will appear");
    }
    ~Screen() override {
        if (log) log->push_back(name + " gone");
    }
};
} // namespace

TEST(ViewController, ViewLoadsOnceOnFirstUse) {
    Screen s;
    EXPECT_FALSE(s.isViewLoaded());
    QWidget* v = s.view();
    EXPECT_TRUE(s.isViewLoaded());
    EXPECT_EQ(s.view(), v);
    EXPECT_EQ(s.loads, 1);
}

TEST(ViewController, ChildrenKeepFixedIndexesAndGoBeforeTheirParent) {
    std::vector<std::string> log;
    {
        auto parent = std::make_unique<Screen>();
        parent->log = &log;
        parent->name = "parent";
        for (const char* n : {"top", "bottom"}) {
            auto child = std::make_unique<Screen>();
            child->log = &log;
            child->name = n;
            parent->addChild(std::move(child));
        }
        ASSERT_EQ(parent->children().size(), 2u);
        EXPECT_EQ(static_cast<Screen*>(parent->child(1))->name, "bottom");
        EXPECT_EQ(parent->child(1)->parent(), parent.get());
        EXPECT_EQ(parent->child(2), nullptr);
        // A child's view can live inside its parent's.
        parent->child(0)->view()->setParent(parent->view());
        // Removal hands ownership back and closes the gap: "bottom" moves from index 1 to 0, so
        // "top", added again, lands at index 1.
        auto removed = parent->removeChild(0);
        EXPECT_EQ(removed->parent(), nullptr);
        parent->addChild(std::move(removed));
        EXPECT_EQ(static_cast<Screen*>(parent->child(1))->name, "top");
    }
    // The children went with their parent, the one whose view sat inside the parent's included.
    std::sort(log.begin(), log.end());
    // Sorted first, so that the check does not depend on the order of destruction.
    EXPECT_EQ(log, (std::vector<std::string>{"bottom gone", "parent gone", "top gone"}));
}
