/*
 * Puts one modal warning on screen and turns the button pressed into an Answer; the count picks
 * the singular or the plural text.
 */
#include "app/View/WholeGroupsQuestion.hpp"

#include "app/View/UIUtil.hpp"
#include "platform/appkit/Alert.hpp"

namespace {

// "Every copy of 3 groups is ticked: ...", one group said as one.
std::string informative(std::size_t groups, const WholeGroupsQuestion::Texts& texts) {
    return UIUtil::countedString(static_cast<std::int64_t>(groups), texts.oneGroup, texts.groups);
}

} // namespace

WholeGroupsQuestion::Answer WholeGroupsQuestion::ask(std::size_t groups, const Texts& texts) {
    Alert alert;
    alert.messageText = UIUtil::localizedString("Confirmation");
    alert.informativeText = informative(groups, texts);
    alert.alertStyle = AlertStyle::warning;
    alert.addButton(UIUtil::localizedString(texts.keepFirst));
    alert.addButton(UIUtil::localizedString("Remove All"));
    alert.addButton(UIUtil::localizedString("Cancel"));
    const ModalResponse answer = alert.runModal();
    // Buttons are told apart by the order they were added, so the addButton calls above and these
    // tests must change together. A response that is neither of the first two counts as cancel.
    if (answer == alertFirstButtonReturn) return Answer::keepFirst;
    return answer == alertSecondButtonReturn ? Answer::removeAll : Answer::cancel;
}
