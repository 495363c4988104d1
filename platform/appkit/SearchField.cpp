/*
 * Wraps a Qt line edit that fills the whole view; the user's edits run the stored action, while
 * text set from code does not.
 */
#include "platform/appkit/SearchField.hpp"

#include <QHBoxLayout>
#include <QLineEdit>

SearchField::SearchField(QWidget* parent) : View(parent), edit_(new QLineEdit(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit_);
    edit_->setClearButtonEnabled(true);
    // textEdited is not emitted by setText, so setStringValue stays silent and typeText has to run
    // the action itself.
    QObject::connect(edit_, &QLineEdit::textEdited, this, [this](const QString&) {
        if (action_) action_(*this);
    });
}

std::string SearchField::stringValue() const {
    return edit_->text().toStdString();
}

void SearchField::setStringValue(const std::string& text) {
    edit_->setText(QString::fromStdString(text));
}

std::string SearchField::placeholderString() const {
    return edit_->placeholderText().toStdString();
}

void SearchField::setPlaceholderString(const std::string& text) {
    edit_->setPlaceholderText(QString::fromStdString(text));
}

void SearchField::typeText(const std::string& text) {
    setStringValue(text);
    if (action_) action_(*this);
}
