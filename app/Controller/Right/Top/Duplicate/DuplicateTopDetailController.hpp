#pragma once
// The upper half of "Duplicate Detail": six kind buttons (All, Videos, Music, Images, Documents,
// Other) over the kind switch, child 0, which shows the pie of all kinds or the groups of one
// kind. The chosen button carries the mark; a kind without duplicate groups is refused with an
// alert and changes nothing.

#include "app/Controller/Right/Top/RightTopViewController.hpp"
#include "platform/appkit/TabViewController.hpp"

#include <QPointer>

#include <string>

class Button;
class DuplicateTabSwitchController;

class DuplicateTopDetailController : public RightTopViewController {
public:
    DuplicateTopDetailController();

    QPointer<Button> allKindBtn;
    QPointer<Button> videoKindBtn;
    QPointer<Button> musicKindBtn;
    QPointer<Button> imageKindBtn;
    QPointer<Button> ducumentKindBtn;
    QPointer<Button> otherKindBtn;
    QPointer<Button> currentBtn;
    DuplicateTabSwitchController* childSwitchController = nullptr;
    const std::string otherKindName = "Other Kind";

    void viewWillAppear() override;

    virtual void allKindAction(Button& sender);
    virtual void videoKindAction(Button& sender);
    virtual void musicKindAction(Button& sender);
    virtual void imageKindAction(Button& sender);
    virtual void ducumentsKindAction(Button& sender);
    virtual void otherKindAction(Button& sender);
    virtual void btnViewChange(Button& clickBtn, const std::string& to, const std::string& toKind,
                               TransitionOptions option);

protected:
    void loadView() override;
};
