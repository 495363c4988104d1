/*
 * A view filled by a Qt line editor; text and placeholder live in that editor alone, and the
 * methods convert between UTF-8 and Qt strings.
 */
#include "platform/appkit/InputField.hpp"

#include <QLineEdit>
#include <QVBoxLayout>

InputField::InputField(QWidget* parent) : View(parent), edit_(new QLineEdit(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit_);
    // Focus given to the view goes on to the editor, which takes the keys.
    setFocusProxy(edit_);
}

std::string InputField::stringValue() const {
    return edit_->text().toStdString();
}

void InputField::setStringValue(const std::string& text) {
    edit_->setText(QString::fromStdString(text));
}

std::string InputField::placeholderString() const {
    return edit_->placeholderText().toStdString();
}

void InputField::setPlaceholderString(const std::string& text) {
    edit_->setPlaceholderText(QString::fromStdString(text));
}
