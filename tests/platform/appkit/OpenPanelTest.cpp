// The open panel answers after the call has returned, from the main queue, with the choice the
// presenter made; the panel's settings reach the presenter.
#include "platform/appkit/OpenPanel.hpp"
#include "platform/dispatch/MainQueue.hpp"

#include <gtest/gtest.h>

TEST(OpenPanel, APresenterReadsTheSettingsAndAnswersLater) {
    bool allowsMany = true, files = true, folders = false;
    std::string start;
    OpenPanel::setPresenter([&](OpenPanel& p) {
        allowsMany = p.allowsMultipleSelection;
        files = p.canChooseFiles;
        folders = p.canChooseDirectories;
        start = p.directoryURL;
        p.setURLs({"file:///Users/ann/Music/"});
        return modalResponseOK;
    });
    std::vector<std::pair<ModalResponse, std::vector<std::string>>> answers;
    {
        OpenPanel panel;
        panel.allowsMultipleSelection = false;
        panel.canChooseFiles = false;
        panel.canChooseDirectories = true;
        panel.directoryURL = "file:///Users/ann/Documents/";
        panel.beginSheetModal(nullptr, [&](ModalResponse r, const OpenPanel& answered) {
            answers.emplace_back(r, answered.URLs());
        });
        EXPECT_TRUE(answers.empty()) << "the answer comes after the call";
    }
    MainQueue::drain();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].first, modalResponseOK);
    EXPECT_EQ(answers[0].second, std::vector<std::string>{"file:///Users/ann/Music/"});
    EXPECT_FALSE(allowsMany);
    EXPECT_FALSE(files);
    EXPECT_TRUE(folders);
    EXPECT_EQ(start, "file:///Users/ann/Documents/");

    OpenPanel::setPresenter([](OpenPanel&) { return modalResponseCancel; });
    OpenPanel().beginSheetModal(nullptr, [&](ModalResponse r, const OpenPanel& answered) {
        answers.emplace_back(r, answered.URLs());
    });
    MainQueue::drain();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].first, modalResponseCancel);
    EXPECT_TRUE(answers[1].second.empty());
    OpenPanel::setPresenter(nullptr);
}
