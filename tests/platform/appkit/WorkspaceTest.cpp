#include "platform/appkit/Workspace.hpp"

#include <gtest/gtest.h>

namespace {
struct Recorder : Workspace {
    std::vector<std::string>* calls;
    explicit Recorder(std::vector<std::string>* c) : calls(c) {}
    bool selectFile(const std::string& path, const std::string&) override {
        calls->push_back("select " + path);
        return true;
    }
    bool open(const std::string& url) override {
        calls->push_back("open " + url);
        return true;
    }
};
} // namespace

TEST(Workspace, TestsReplaceTheSharedWorkspace) {
    std::vector<std::string> calls;
    Workspace::setShared(std::make_unique<Recorder>(&calls));
    EXPECT_TRUE(Workspace::shared().selectFile("/tmp/x", ""));
    EXPECT_TRUE(Workspace::shared().open("https://example.com"));
    EXPECT_EQ(calls, (std::vector<std::string>{"select /tmp/x", "open https://example.com"}));
    Workspace::setShared(nullptr);
}

TEST(Workspace, RevealingAMissingItemFailsWithoutStartingAViewer) {
    EXPECT_FALSE(Workspace::shared().selectFile("/nonexistent/tidvel/item", ""));
    EXPECT_FALSE(Workspace::shared().selectFile("", ""));
}
