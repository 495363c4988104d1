#pragma once
// The base of every screen in the bottom half of the right pane: its links to both pane
// containers, the flag an overview raises when it is shown, and the shared texts and states of the
// bottom bars (total and selected sizes, the clean confirmation, cleaning and clean-done, the end
// look after a dashboard scan), the test whether its module is the one on screen, and the pruning
// of emptied groups after a clean.

#include "platform/appkit/ViewController.hpp"

#include <cstdint>
#include <optional>
#include <string>

class Button;
class RightBottomTabSwitchController;
class RightTopTabSwitchController;
class TextField;

class RightBottomViewController : public ViewController {
public:
    RightBottomViewController();
    ~RightBottomViewController() override;

    RightBottomTabSwitchController* rightBottomTabSwitchController = nullptr;
    RightTopTabSwitchController* rightTopTabSwitchController = nullptr;
    bool hasShow = false;

    void viewDidLoad() override;

    // A modal alert with one button; the texts are shown as given.
    virtual void showPopup(const std::string& title, const std::string& desc,
                           const std::string& btnDesc = "OK");
    // "<sum of the categories' sizes> in Total".
    virtual void updateSizeView(std::int64_t moduleIndex, TextField& totalSize);
    // "<selected size>/<count> Item Selected".
    virtual void updateSelectItemNumberAndSize(std::int64_t moduleIndex,
                                               TextField& selectItemNumberAndSizeLabel);
    // The two labels from figures a module computes in its own way.
    void showTotalSize(std::int64_t bytes, TextField& totalSize);
    void showSelectItemNumberAndSize(std::int64_t bytes, std::int64_t count,
                                     TextField& selectItemNumberAndSizeLabel);
    // Drops the module's categories left with at most one row (or at most thresholdValue rows)
    // and renumbers the rest. Runs on the main queue, after a clean has ended.
    virtual void updateDeleteAfterCategory(std::int64_t moduleIndex);
    virtual void updateDeleteAfterCategory(std::int64_t moduleIndex, std::int64_t thresholdValue);
    // Asks before a clean; true when the user confirms.
    virtual bool cleanModule(std::int64_t moduleIndex);
    // Whether the left list's current row is this module; false outside the main window's tree.
    virtual bool convertView(std::int64_t moduleIndex);
    virtual void cleanDone(Button& reScanBtn, Button& cleanBtn, TextField& totalSize);
    virtual void cleaning(Button& reScanBtn, Button& cleanBtn, TextField& totalSize);
    // The cleaning state of a bar that keeps its Clean title and its total: only Re-Scan and
    // Clean are disabled.
    static void cleaningKeepingTexts(Button& reScanBtn, Button& cleanBtn);
    virtual bool determineCurrentView(std::int64_t moduleIndex);
    // The overview's end look after a dashboard scan; any thread: the change is made on the main
    // queue. The controls must outlive the queued work, as the screens do.
    virtual void systemStatusScanDone(TextField& pathDesc, Button& scanBtn);

    // The left list's current row as this screen finds it in the tree, -1 when it cannot.
    std::int64_t currentRowOfLeftList();
};
