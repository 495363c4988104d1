#pragma once
// The settings sheet of the two finders: the duplicate finder's minimum size in KB and the
// similar-photo finder's threshold. A threshold applies as soon as it is picked; the size when a
// save passes the check, which also ends the sheet's modal run. Both live for the process only.

#include "platform/appkit/ViewController.hpp"

#include <QPointer>

#include <cstdint>
#include <optional>
#include <string>

class Button;
class InputField;
class PopUpButton;
class TextField;
class View;

class DuplicateAndSimilarController : public ViewController {
public:
    static constexpr int width = 480;
    static constexpr int height = 330;
    // The thresholds the list offers.
    static constexpr int lowestThreshold = 1;
    static constexpr int highestThreshold = 10;

    QPointer<TextField> duplicateTitle;
    QPointer<TextField> similarTitle;
    QPointer<TextField> similarDescription;
    QPointer<TextField> duplicateDescriptioon;
    QPointer<InputField> duplicateText;
    QPointer<View> bottomView;
    QPointer<PopUpButton> sortBtn;
    QPointer<Button> saveBtn;

    void viewDidLoad() override;
    void viewWillAppear() override;
    virtual void similarThresholdAction(View& sender);
    virtual void saveAction(QObject* sender);

    // Whether the text is one integer: an optional sign and digits, blanks around it allowed.
    static bool isPurnInt(const std::string& string);
    // The minimum size a saved text stands for: a whole number of KB, blanks around it allowed,
    // not negative and small enough for the scan's byte count (size x 1024 in 64 bits); nothing
    // for any other text.
    static std::optional<std::int64_t> minimumSize(const std::string& text);
    // The key of what is wrong with a text minimumSize() refuses: not an integer, a negative size
    // or one too large; nothing for a text it takes.
    static std::optional<std::string> refusal(const std::string& text);

protected:
    void loadView() override;
};
