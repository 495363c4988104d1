#pragma once
// A modal alert: a message, an informative text, an icon and buttons added in order. It runs
// through a presenter: the application's shows a dialog and waits; tests install their own that
// reads the alert and answers it.

#include "platform/appkit/Image.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using ModalResponse = std::int64_t;

// The Mac's answers of a modal alert.
constexpr ModalResponse alertFirstButtonReturn = 1000;
constexpr ModalResponse alertSecondButtonReturn = 1001;
constexpr ModalResponse alertThirdButtonReturn = 1002;
constexpr ModalResponse modalResponseStop = -1000;
constexpr ModalResponse modalResponseAbort = -1001;

enum class AlertStyle : std::int64_t { warning = 0, informational = 1, critical = 2 };

class Alert {
public:
    using Presenter = std::function<ModalResponse(const Alert& alert)>;

    std::string messageText;
    std::string informativeText;
    AlertStyle alertStyle = AlertStyle::warning;
    std::optional<Image> icon;

    // Returns the button's index; the first button answers alertFirstButtonReturn and so on.
    std::size_t addButton(std::string title);
    const std::vector<std::string>& buttons() const { return buttons_; }

    // The least width of the dialog, in points.
    static constexpr int width = 420;

    // Shows the alert, centred on the window it belongs to, and waits for the answer. Main
    // thread only.
    ModalResponse runModal() const;

    // Replaces the presenter for every alert; an empty one restores the dialog.
    static void setPresenter(Presenter presenter);

private:
    std::vector<std::string> buttons_;
};
