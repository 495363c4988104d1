#pragma once
// The upper half of the overview of a module that scans one folder the user picks (Duplicate,
// Similar): the module overview, and a button under the description that names the folder and
// chooses another in a folder-only panel shown as a sheet. A folder chosen becomes the module's
// scan folder and the bottom overview's button reads Scan again. With no folder to offer the
// button asks for one, and Scan opens the panel; a scan of a folder that is gone is not started
// but said.

#include "app/Controller/Right/Top/ModuleTopOverviewController.hpp"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class Button;

class FolderScanTopOverviewController : public ModuleTopOverviewController {
public:
    // The module's scan folder, as its service keeps it.
    struct ScanFolder {
        std::int64_t moduleIndex;
        std::function<std::string()> path;
        std::function<void(std::string)> setPath;
    };

    FolderScanTopOverviewController(std::string moduleName, ScanFolder folder);
    ~FolderScanTopOverviewController() override;

    QPointer<Button> selectPathBtn;

    void viewWillAppear() override;
    bool mayScan() override;
    virtual void selectScanPathAction(QObject* sender);

protected:
    void loadView() override;

private:
    void showPath();
    ScanFolder folder_;
    // A panel answered after the screen went answers nothing.
    std::shared_ptr<bool> living_ = std::make_shared<bool>(true);
};
