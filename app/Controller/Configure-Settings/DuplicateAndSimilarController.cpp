/*
 * Builds the settings sheet in code and passes its two values to the finders' shared settings.
 * loadView creates the controls, viewDidLoad connects them, and viewWillAppear fills in texts and
 * the values in force. The two values take different paths: similarThresholdAction stores a
 * threshold directly, while saveAction first runs the typed text through minimumSize and asks
 * refusal for the reason when that yields nothing. The text checks are static and touch no
 * control, so they can be used without a sheet.
 */
#include "app/Controller/Configure-Settings/DuplicateAndSimilarController.hpp"

#include "app/Duplicate/DuplicateService.hpp"
#include "app/Similar/SimilarService.hpp"
#include "app/UIInfo.hpp"
#include "app/View/UIUtil.hpp"
#include "platform/appkit/Alert.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/InputField.hpp"
#include "platform/appkit/PopUpButton.hpp"
#include "platform/appkit/TextField.hpp"
#include "platform/appkit/Window.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <charconv>
#include <limits>

namespace {

// These are localisation keys as well as English texts: refusal returns them untranslated and
// saveAction translates them for the alert.
constexpr const char* notAnInteger = "The number entered can only be an integer";
constexpr const char* negativeSize = "The minimum size cannot be negative";
constexpr const char* tooLargeSize = "The number entered is too large";

std::string text(const std::string& key) {
    return UIUtil::localizedString(key);
}

bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Text made only of blanks gives an empty string, because the first loop runs up to last and the
// second then has nothing to do. For " 12 " first becomes 1 and last 3, which leaves "12".
std::string trimmed(const std::string& s) {
    std::size_t first = 0, last = s.size();
    while (first < last && blank(s[first]))
        ++first;
    while (last > first && blank(s[last - 1]))
        --last;
    return s.substr(first, last - first);
}

TextField* label(QWidget* parent, int lines) {
    auto* field = new TextField(parent);
    field->setMaximumNumberOfLines(lines);
    return field;
}

} // namespace

void DuplicateAndSimilarController::loadView() {
    // Created without a parent and handed over by setView at the end; the widgets below hang under
    // it through their Qt parents.
    auto* root = new View();
    root->resize(width, height);
    auto* outer = new QVBoxLayout(root);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* body = new QWidget(root);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(36, 40, 36, 16);
    column->setSpacing(8);
    duplicateTitle = label(body, 1);
    duplicateTitle->setMinimumHeight(24);
    duplicateDescriptioon = label(body, 2);
    duplicateDescriptioon->setMinimumHeight(34);
    duplicateText = new InputField(body);
    duplicateText->setFixedSize(160, 28);
    similarTitle = label(body, 1);
    similarTitle->setMinimumHeight(24);
    similarDescription = label(body, 2);
    similarDescription->setMinimumHeight(34);
    sortBtn = new PopUpButton(body);
    sortBtn->setFixedSize(160, 28);
    // A pull-down: the first item is the caption, each other one a threshold.
    sortBtn->addItem("Threshold", 0);
    // The title of each item is the plain number, and both viewWillAppear and
    // similarThresholdAction depend on that: one compares it with the current value, the other
    // parses it back.
    for (int value = lowestThreshold; value <= highestThreshold; ++value)
        sortBtn->addItem(std::to_string(value), value);
    column->addWidget(duplicateTitle);
    column->addWidget(duplicateDescriptioon);
    column->addWidget(duplicateText);
    column->addSpacing(10);
    column->addWidget(similarTitle);
    column->addWidget(similarDescription);
    column->addWidget(sortBtn);
    column->addStretch(1);

    bottomView = new View(root);
    bottomView->setFixedHeight(60);
    auto* band = new QHBoxLayout(bottomView);
    band->setContentsMargins(36, 12, 36, 12);
    band->addStretch(1);
    saveBtn = Button::pushButton("Save", bottomView);
    saveBtn->setFixedSize(120, 34);
    band->addWidget(saveBtn);

    outer->addWidget(body, 1);
    outer->addWidget(bottomView);
    setView(root);
}

void DuplicateAndSimilarController::viewDidLoad() {
    ViewController::viewDidLoad();
    sortBtn->setAction([this](PopUpButton& sender) { similarThresholdAction(sender); });
    saveBtn->setAction([this](Button& sender) { saveAction(&sender); });
}

void DuplicateAndSimilarController::viewWillAppear() {
    ViewController::viewWillAppear();
    view();
    // The threshold is read once, so the checked item and the caption agree even if the shared
    // value changes meanwhile.
    const std::string current = std::to_string(SimilarService::threshold.load());
    for (PopUpButton::Item& item : sortBtn->itemArray()) {
        // Compared before the next line translates the title, since the current value is plain
        // digits. The translation has to leave numbers as digits, or similarThresholdAction could
        // no longer parse them.
        if (item.title == current) item.state = StateOn;
        item.title = text(item.title);
    }
    // The caption names the threshold in force, as it does after a choice.
    if (!sortBtn->itemArray().empty()) sortBtn->setTitle(text("Threshold") + ":" + current);
    if (auto* window = dynamic_cast<Window*>(view()->window())) {
        window->titleVisible = false;
        window->isMovableByWindowBackground = true;
        window->titlebarAppearsTransparent = true;
        window->styleMask |= WindowStyleMaskFullSizeContentView;
    }
    if (auto* own = dynamic_cast<View*>(view())) {
        own->setWantsLayer(true);
        own->layer().backgroundColor = UIInfo::nsColor("firstLoginModule_main_view_color");
        own->setNeedsDisplay();
    }
    const MyUI heading = UIInfo::nsMyUI("category_title_font");
    const MyUI description = UIInfo::nsMyUI("category_description_font");
    UIUtil::setTextAttribute(*duplicateTitle, text("Duplicate Configure"), heading);
    UIUtil::setTextAttribute(*similarTitle, text("Similar Configure"), heading);
    UIUtil::setTextAttribute(*duplicateDescriptioon,
                             text("File in kb smaller than the below value will be automatically skipped."),
                             description);
    UIUtil::setTextAttribute(
        *similarDescription,
        text("The default value is 3,the large the value,the more similar images will be found."),
        description);
    // The field is refilled with the size in force each time the sheet appears, so text typed
    // earlier but not saved is not kept.
    duplicateText->setStringValue(std::to_string(DuplicateService::size.load()));
    bottomView->setWantsLayer(true);
    bottomView->layer().backgroundColor = UIInfo::nsColor("firstLoginModule_top_view_color");
    bottomView->setNeedsDisplay();
    UIUtil::setBtnAttribute(*saveBtn, text("Save"), UIInfo::nsMyUI("firstLoginModule_launch-text_font"));
}

void DuplicateAndSimilarController::similarThresholdAction(View& sender) {
    auto* list = dynamic_cast<PopUpButton*>(&sender);
    if (!list) return;
    std::string chosen;
    auto& items = list->itemArray();
    // All marks are cleared before the selected item gets its own, so the loop below finds at most
    // one item that is on.
    for (PopUpButton::Item& item : items)
        item.state = StateOff;
    if (PopUpButton::Item* selected = list->selectedItem()) selected->state = StateOn;
    for (const PopUpButton::Item& item : items) {
        if (item.state != StateOn) continue;
        std::int64_t value = 0;
        const auto [end, error] =
            std::from_chars(item.title.data(), item.title.data() + item.title.size(), value);
        // The caption is no threshold: choosing it changes nothing but the caption.
        if (error != std::errc() || end != item.title.data() + item.title.size()) continue;
        chosen = item.title;
        SimilarService::threshold = value;
    }
    if (!items.empty()) list->setTitle(text("Threshold") + ":" + chosen);
}

void DuplicateAndSimilarController::saveAction(QObject*) {
    const std::optional<std::int64_t> size = minimumSize(duplicateText->stringValue());
    // A refused text leaves the stored size alone and the sheet open, so the user can correct the
    // entry and save again.
    if (!size) {
        Alert alert;
        alert.messageText = text("ERROR");
        alert.informativeText = text(refusal(duplicateText->stringValue()).value_or(notAnInteger));
        alert.addButton(text("OK"));
        alert.runModal();
        return;
    }
    // Stored before the modal run is stopped, so the new size is in place when the code that
    // opened the sheet continues.
    DuplicateService::size = *size;
    Application::shared().stopModal();
    // Only the sheet's own window goes: closing every window without the main window's identifier
    // would also close windows that have nothing to do with the settings.
    if (QWidget* own = view()->window(); own && own != view()) own->close();
}

// The order of the tests gives each reason its meaning. "abc" is no integer and "-5" is negative;
// whatever is left has only digits after an optional plus, so it can only have failed for its
// size, as "99999999999999999999" does.
std::optional<std::string> DuplicateAndSimilarController::refusal(const std::string& text) {
    if (minimumSize(text)) return std::nullopt;
    if (!isPurnInt(text)) return notAnInteger;
    // front() needs a character to read; isPurnInt has just ruled out an empty trimmed text.
    if (trimmed(text).front() == '-') return std::string(negativeSize);
    return std::string(tooLargeSize);
}

bool DuplicateAndSimilarController::isPurnInt(const std::string& string) {
    std::string t = trimmed(string);
    // Only one sign is removed, so "+-5" fails on the second sign and a lone "+" fails as empty.
    // Blanks inside, as in "1 2", fail in the loop below. The length is not limited here;
    // minimumSize checks the range.
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) t.erase(0, 1);
    if (t.empty()) return false;
    for (char c : t)
        if (c < '0' || c > '9') return false;
    return true;
}

std::optional<std::int64_t> DuplicateAndSimilarController::minimumSize(const std::string& text) {
    if (!isPurnInt(text)) return std::nullopt;
    std::string t = trimmed(text);
    if (t[0] == '-') {
        // "-0" is zero; any other negative size is refused.
        if (t.find_first_not_of('0', 1) != std::string::npos) return std::nullopt;
        return 0;
    }
    // std::from_chars accepts a minus sign but no plus, so "+5" would be refused without this.
    if (t[0] == '+') t.erase(0, 1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
    // A number beyond 64 bits is reported through error, not wrapped round, and is refused here.
    if (error != std::errc() || end != t.data() + t.size()) return std::nullopt;
    // Dividing the limit avoids overflowing in the check itself. The largest size accepted is
    // 9007199254740991, which times 1024 is 9223372036854774784 and still fits; one more would
    // not.
    if (value > std::numeric_limits<std::int64_t>::max() / 1024) return std::nullopt;
    return value;
}
