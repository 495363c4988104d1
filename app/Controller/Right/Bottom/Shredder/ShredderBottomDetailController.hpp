#pragma once
// The lower half of "Shredder Detail": the count of chosen files and folders, Back, and Shred,
// which asks once and then has Warden overwrite and remove everything on the list. While the run
// goes on the bar shows each item reported shredded; at its end the list is settled, what could
// not be shredded is told and stays chosen, and the clean-done screens get what was freed.
//
// Shred waits while picked items are being added and from the confirmed click to the run's end,
// so runs never overlap. A run that hears nothing from Warden for reportTimeout ends as failed;
// Warden says now and then that a long file is still being overwritten, which counts as hearing.

#include "app/CleanProtocol.hpp"
#include "app/Controller/Right/Bottom/RightBottomViewController.hpp"

#include <QPointer>

#include <chrono>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class Button;
class TextField;

class ShredderBottomDetailController : public RightBottomViewController, public CleanProtocol {
public:
    ShredderBottomDetailController();
    ~ShredderBottomDetailController() override;

    // How long a run waits for a report of Warden's before it ends as failed (shortened by tests).
    static inline std::chrono::milliseconds reportTimeout{60000};

    QPointer<Button> backBtn;
    QPointer<TextField> totalSize;
    QPointer<TextField> selectItemNumberAndSizeLabel;
    QPointer<Button> shredBtn;
    // From the confirmed click until the run has ended. Main queue only.
    bool scanning = false;

    void viewDidLoad() override;
    void viewWillAppear() override;
    virtual void backClick(Button& sender);
    virtual void shredAction(Button& sender);
    // "<files> File , <folders> Folder Selected".
    virtual void updateSelectItemAndTotalSize();
    // Shred enabled when something is chosen, nothing is being added and no run goes on; the
    // change is made on the main queue, so any thread may call it.
    virtual void updateShredButtonStatus();

    // The clean engine never serves the Shredder.
    void progress(const std::string& text, std::int64_t size) override;
    void showPercent(float percent) override;
    void done(bool result, const std::vector<std::string>& errorFiles, std::int64_t number,
              std::int64_t size) override;
    void installErrorAndDeleteFile(const std::string& message, std::int64_t number,
                                   std::int64_t size) override;
    // Warden's reports of the run, on the main queue (the run's receiver moves them there and drops
    // those of a run that has ended).
    void installFail(const std::string& error) override;
    void processed(const std::string& url, std::int64_t size) override;
    void processing(const std::string& url) override;
    void finished(bool result, const std::vector<std::string>& errorFiles) override;

protected:
    void loadView() override;

private:
    // Ends the run: the list settled, the outcome shown and told, the clean-done screens.
    void endRun(const std::string& problem);
    void setShredTitle(const std::string& key);
    void watchReports(std::uint64_t run);

    // Of the run that goes on: main queue only.
    std::uint64_t run_ = 0;
    std::set<std::string> processed_;
    std::chrono::steady_clock::time_point lastReport_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
