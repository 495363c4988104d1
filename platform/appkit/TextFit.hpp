#pragma once
// What the drawing code tells about a text it could not draw whole at its font in the room it had:
// cut with an ellipsis (or left to overflow its control), wrapped onto more lines than its field
// is high, or drawn smaller by a field's shrink rule.
// Nobody listens in the program; a test listens while it draws the screens and names each text.
// Main thread only, as drawing is.

#include <functional>
#include <string>

class QWidget;

struct TextFitReport {
    enum class Kind { cut, cutInMiddle, overflow, shrunk };
    Kind kind = Kind::cut;
    std::string text;
    // The width the text takes at its font, and the width it had.
    double needed = 0;
    double room = 0;
    // The control that drew it, when a control did.
    const QWidget* widget = nullptr;
};

class TextFit {
public:
    TextFit() = delete;
    using Listener = std::function<void(const TextFitReport&)>;
    static void setListener(Listener listener);
    static bool listening();
    static void report(const TextFitReport& report);
};
