#pragma once
// The lower half of a module's detail: Back, the module's total size and the size and number of
// the ticked items. A module that cleans gives its clean: the bar then has Re-Scan and Clean,
// asks before a clean, hands it to the module with this screen as the receiver of the engine's
// reports, and ends it on the clean-done screens, telling the user what could not be removed. A
// module's own screen may add its buttons to the bar.

#include "app/CleanPlan.hpp"
#include "app/CleanProtocol.hpp"
#include "app/Controller/Right/Bottom/RightBottomViewController.hpp"
#include "app/View/WholeGroupsQuestion.hpp"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Button;
class ModuleTopDetailController;
class ProgressIndicator;
class QHBoxLayout;
class TextField;

class ModuleBottomDetailController : public RightBottomViewController, public CleanProtocol {
public:
    // Starts the module's clean of its ticked rows and returns at once; false when the clean is
    // refused because the module is being scanned.
    using Clean = std::function<bool(std::shared_ptr<CleanProtocol> cleanController)>;

    explicit ModuleBottomDetailController(std::string moduleName, Clean moduleClean = {});
    ~ModuleBottomDetailController() override;

    QPointer<Button> backBtn;
    QPointer<TextField> totalSize;
    QPointer<Button> cleanBtn;
    QPointer<TextField> selectItemNumberAndSizeLabel;
    QPointer<Button> reScanBtn;
    // The slim bar of a clean that runs, and its line: hidden otherwise.
    QPointer<ProgressIndicator> cleanProgressBar;
    QPointer<TextField> cleanProgressLabel;
    const std::string controllerName;
    const std::int64_t moduleIndex;
    // The module's overview: where Back and Re-Scan go.
    const std::string converName;

    void viewDidLoad() override;
    void viewWillAppear() override;
    virtual void backClick(Button& sender);
    virtual void CleanClick(Button& sender);
    virtual void reScanAction(Button& sender);
    // The two labels from the module table as it is now.
    virtual void updateLabels();
    // The module's total, and the size and number of its ticked items.
    virtual void updateSizeView();
    virtual void updateSelectItemNumberAndSize();
    // The top half of the pair shows the module table again.
    virtual void updateTopView();

    // What the clean engine reports, on the main queue. While a clean runs, a slim bar under the
    // labels shows the share done and the number of items removed, drawn at once as they move so
    // that a busy main queue does not hold them back; it goes when the clean ends. The labels and
    // the Clean title are the module's own (see cleaning()).
    void progress(const std::string& text, std::int64_t size) override;
    void processed(const std::string& url, std::int64_t size) override;
    void showPercent(float percent) override;
    void showRemoved(std::int64_t number) override;
    void changedSinceScan(const std::vector<std::string>& urls) override;
    // What did not go is told in one alert: the items that could not be removed, and apart from
    // them those left because they changed since the scan.
    void done(bool result, const std::vector<std::string>& errorFiles, std::int64_t number,
              std::int64_t size) override;
    void installErrorAndDeleteFile(const std::string& message, std::int64_t number,
                                   std::int64_t size) override;
    void installFail(const std::string& error) override;
    void finished(bool result, const std::vector<std::string>& errorFiles) override;
    // The clean has ended: the bar ready again, the labels and the top half redrawn, and, when the
    // module is the one shown, every tick off and both panes on the clean-done screens.
    virtual void done(std::int64_t size, std::int64_t number);

protected:
    void loadView() override;

    // The top half of the pair; none outside the frame.
    ModuleTopDetailController* topDetail() const;
    // Asked once the user has confirmed a clean: false keeps it from starting, the module having
    // told the user why.
    virtual bool mayClean() { return true; }
    // For a module of groups (copies, similar photos): a clean that would take away every item of
    // some groups asks first, keeping the first item of each by default; removing them all ticks
    // every item of those groups when tickEveryItem. Otherwise the usual question. An item keeps
    // its group as the kind of group says (see CleanPlan::Groups).
    bool cleanGroupsModule(std::int64_t module, const WholeGroupsQuestion::Texts& texts, bool tickEveryItem,
                           CleanPlan::Groups kind);

    // The bar's row, owned by the view; a module's own buttons go after the labels.
    QHBoxLayout* bar = nullptr;

private:
    // The slim bar and its line while a clean runs, once for all the reports of one turn of the
    // main queue.
    void showCleanProgress();
    void hideCleanProgress();
    void cleanProgressChanged();

    const Clean moduleClean_;
    // Of the clean that runs: main queue only.
    std::int64_t itemsRemoved_ = 0;
    // Told while the items go, ahead of their progress reports; the bar shows the larger count.
    std::int64_t removedSoFar_ = 0;
    std::size_t changedSinceScan_ = 0;
    float shareDone_ = 0;
    std::string shownProgress_;
    long shownBar_ = -1;
    bool cleanProgressPending_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
