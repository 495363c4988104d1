#pragma once
// A push button or a check box. Check boxes are tri-state with the Mac's values: 0 off, 1 on,
// -1 mixed; a user's click turns mixed into on, on into off and off into on, then sends the action.

#include "platform/appkit/AttributedString.hpp"
#include "platform/appkit/Image.hpp"
#include "platform/appkit/View.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

enum class ButtonType { momentaryPushIn, switchButton };

// The check-box states.
enum : std::int64_t { StateOff = 0, StateOn = 1, StateMixed = -1 };

// The Mac's bezel style values, of which the interface uses a few.
enum class BezelStyle : std::int64_t {
    rounded = 1,
    regularSquare = 2,
    shadowlessSquare = 6,
    texturedSquare = 8,
    inline_ = 15
};

class Button : public View {
public:
    using Action = std::function<void(Button& sender)>;

    explicit Button(QWidget* parent = nullptr);
    explicit Button(const Rect& frame, QWidget* parent = nullptr);
    static Button* checkbox(const std::string& title, QWidget* parent = nullptr);
    static Button* pushButton(const std::string& title, QWidget* parent = nullptr);

    ButtonType buttonType() const { return type_; }
    void setButtonType(ButtonType type);

    std::string title() const { return attributedTitle_ ? attributedTitle_->string : title_; }
    void setTitle(const std::string& title);
    std::optional<AttributedString> attributedTitle() const { return attributedTitle_; }
    void setAttributedTitle(const AttributedString& title);

    BezelStyle bezelStyle() const { return bezelStyle_; }
    void setBezelStyle(BezelStyle style);
    bool isBordered() const { return bordered_; }
    void setBordered(bool bordered);

    std::optional<Image> image() const { return image_; }
    void setImage(std::optional<Image> image);

    // Check boxes: the state, and whether it may show mixed (set by the program, never by a click;
    // a box that may not shows on for a mixed state).
    std::int64_t state() const { return state_; }
    void setState(std::int64_t state);
    bool allowsMixedState() const { return allowsMixedState_; }
    void setAllowsMixedState(bool allows) { allowsMixedState_ = allows; }

    bool isEnabled() const { return QWidget::isEnabled(); }
    void setEnabled(bool enabled) { QWidget::setEnabled(enabled); }

    void setAction(Action action) { action_ = std::move(action); }
    bool hasAction() const { return bool(action_); }
    // What a user's click does: the check box steps its state, then the action runs.
    void performClick();

protected:
    void draw(const Rect& dirtyRect) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    ButtonType type_ = ButtonType::momentaryPushIn;
    std::string title_;
    std::optional<AttributedString> attributedTitle_;
    BezelStyle bezelStyle_ = BezelStyle::rounded;
    bool bordered_ = true;
    std::optional<Image> image_;
    std::int64_t state_ = StateOff;
    bool allowsMixedState_ = false;
    bool pressed_ = false;
    Action action_;
};
