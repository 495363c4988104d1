#pragma once
// A one-line text field the user types into, with a placeholder shown while it is empty.

#include "platform/appkit/View.hpp"

#include <string>

class QLineEdit;

class InputField : public View {
public:
    explicit InputField(QWidget* parent = nullptr);

    std::string stringValue() const;
    void setStringValue(const std::string& text);
    std::string placeholderString() const;
    void setPlaceholderString(const std::string& text);

private:
    QLineEdit* edit_;
};
