#pragma once
// The lower half of "Junk File Detail": the total the scan found, the size and number of the
// ticked items, and Back, Re-Scan and Clean. It starts the clean and ends it on the clean-done
// screens, telling the user what could not be removed.

#include "app/CleanProtocol.hpp"
#include "app/Controller/Right/Bottom/ModuleBottomDetailController.hpp"

#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Button;

class JunkFileBottomDetailController : public ModuleBottomDetailController, public CleanProtocol {
public:
    JunkFileBottomDetailController();
    ~JunkFileBottomDetailController() override;

    QPointer<Button> cleanBtn;
    QPointer<Button> reScanBtn;

    void viewDidLoad() override;
    void viewWillAppear() override;

    virtual void CleanClick(Button& sender);
    virtual void reScanAction(Button& sender);

    // What the clean engine reports, on the main queue.
    void progress(const std::string& text, std::int64_t size) override;
    void processed(const std::string& url, std::int64_t size) override;
    void showPercent(float percent) override;
    void done(bool result, const std::vector<std::string>& errorFiles, std::int64_t number,
              std::int64_t size) override;
    void installErrorAndDeleteFile(const std::string& message, std::int64_t number,
                                   std::int64_t size) override;
    void installFail(const std::string& error) override;
    void finished(bool result, const std::vector<std::string>& errorFiles) override;

    virtual void done(std::int64_t size, std::int64_t number);

protected:
    void loadView() override;

private:
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
