#pragma once
// The upper half of "Similar Overview": the module overview every scanning module shows, with the
// similar-image scan's scale ((n+1)/(n+2) for n entries in the scan folder), and the button with
// which the user picks the folder the scan walks.

#include "app/Controller/Right/Top/ModuleTopOverviewController.hpp"

#include <QPointer>

class Button;

class SimilarTopOverviewController : public ModuleTopOverviewController {
public:
    SimilarTopOverviewController();

    QPointer<Button> selectPathBtn;

    void viewWillAppear() override;
    void setScanScale() override;
    // Asks for a folder in a sheet; a folder chosen becomes the scan folder and the overview's
    // button reads Scan again.
    virtual void selectScanPathAction(Button& sender);

protected:
    void loadView() override;

private:
    void showPath();
};
