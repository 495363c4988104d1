#pragma once
// A search field: a one-line text entry with a placeholder that sends its action as the user
// types, and when the text is cleared.

#include "platform/appkit/View.hpp"

#include <functional>
#include <string>

class QLineEdit;

class SearchField : public View {
public:
    using Action = std::function<void(SearchField& sender)>;

    explicit SearchField(QWidget* parent = nullptr);

    std::string stringValue() const;
    // Sets the text without sending the action, as code does.
    void setStringValue(const std::string& text);
    std::string placeholderString() const;
    void setPlaceholderString(const std::string& text);

    void setAction(Action action) { action_ = std::move(action); }
    // What a user's typing does: the text changes, then the action runs.
    void typeText(const std::string& text);

private:
    QLineEdit* edit_;
    Action action_;
};
