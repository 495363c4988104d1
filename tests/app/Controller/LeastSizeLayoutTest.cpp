// Every screen of the main window at the window's least size: nothing runs past its container's
// edge and no two things on show cover part of each other (one set inside another, as the ring
// over the picture, is meant).
#include "app/AppModuleService.hpp"
#include "app/Controller/MainStoryboard.hpp"
#include "app/Controller/Right/RightSplitController.hpp"
#include "app/Controller/RootViewController.hpp"
#include "app/Controller/mainWindowController.hpp"
#include "app/FolderInfo.hpp"
#include "platform/appkit/TabViewController.hpp"
#include "platform/appkit/TextField.hpp"
#include "platform/appkit/Window.hpp"
#include "tests/app/View/ScreensSupport.hpp"
#include "tests/support/TempRoot.hpp"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QSplitterHandle>

#include <cxxabi.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

// Names a widget for the fault messages by its run-time class, plus its object name if it has one.
// The demangled string is allocated with malloc, which is why the unique_ptr carries std::free as
// its deleter. If demangling fails, the raw type name is used.
std::string nameOf(const QWidget* w) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(typeid(*w).name(), nullptr, nullptr, &status), std::free);
    std::string out = status == 0 && name ? name.get() : typeid(*w).name();
    if (!w->objectName().isEmpty()) out += " '" + w->objectName().toStdString() + "'";
    return out;
}

std::string where(const QRect& r) {
    return "(" + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height()) + ")";
}

// True only for a direct child of a scroll area's viewport. A row placed in a list's viewport
// qualifies, but a label inside that row does not, so the contents of rows are still held to their
// row's edges.
bool inScrolledContent(const QWidget* w) {
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (auto* area = qobject_cast<const QAbstractScrollArea*>(p);
            area && area->viewport() == w->parentWidget())
            return true;
    return false;
}

// What breaks the layout below `parent`, one line each.
void collectFaults(const QWidget* parent, const std::string& path, std::vector<std::string>& faults) {
    // Collects the children that take part in the checks. The text width test comes before the
    // size filter on purpose: a label squeezed to zero width must be reported, not skipped as
    // invisible.
    std::vector<const QWidget*> shown;
    for (const QObject* o : parent->children()) {
        auto* w = qobject_cast<const QWidget*>(o);
        // children() also returns layouts and other non-widgets, which the cast drops. Child
        // windows have their own coordinates on the screen, so they can't be measured against this
        // parent.
        if (!w || w->isHidden() || w->isWindow()) continue;
        // A text on show gets room to be read (a file name squeezed to nothing is gone).
        if (auto* text = dynamic_cast<const TextField*>(w);
            text && !text->stringValue().empty() && text->width() < 40)
            faults.push_back(path + " > " + nameOf(w) + " \"" + text->stringValue() + "\" has " +
                             std::to_string(text->width()) + " points");
        if (w->width() <= 0 || w->height() <= 0) continue;
        // The panes meet with no divider: its handle is nothing to see.
        if (qobject_cast<const QSplitterHandle*>(w)) continue;
        shown.push_back(w);
    }
    // All entries share one parent, so the answer for the first holds for the rest. The empty
    // check guards front().
    const bool scrolled = !shown.empty() && inScrolledContent(shown.front());
    // One point of slack is allowed on each side: a child starting at x = -1 passes, one starting
    // at -2 is reported.
    for (const QWidget* w : shown) {
        // Rows of a list may stand partly out of its viewport: the list scrolls.
        if (!scrolled && !parent->rect().adjusted(-1, -1, 1, 1).contains(w->geometry()))
            faults.push_back(path + " > " + nameOf(w) + " " + where(w->geometry()) + " runs past " +
                             nameOf(parent) + " " + where(parent->rect()));
    }
    // Starting j after i compares each pair once and never a widget with itself.
    for (std::size_t i = 0; i < shown.size(); ++i)
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
            const QRect a = shown[i]->geometry(), b = shown[j]->geometry();
            const QRect common = a.intersected(b);
            // Skips pairs that are apart or merely touch. With a 100 points wide from x = 0, a
            // neighbour at x = 99 shares one column and passes, while one at x = 98 shares two and
            // goes on to the next test.
            if (common.width() <= 1 || common.height() <= 1) continue;
            if (a.contains(b) || b.contains(a)) continue;
            faults.push_back(path + ": " + nameOf(shown[i]) + " " + where(a) + " covers part of " +
                             nameOf(shown[j]) + " " + where(b));
        }
    // Descends only into what was kept above, so nothing below a hidden widget is judged. The path
    // grows with each level, which lets a message say where the fault sits.
    for (const QWidget* w : shown)
        collectFaults(w, path + " > " + nameOf(w), faults);
}

} // namespace

class LeastSizeLayoutTest : public screens::ScreenTest {};

// One real window is taken through every screen at its smallest size, and the whole widget tree is
// checked after each switch.
TEST_F(LeastSizeLayoutTest, EveryScreenFitsTheLeastWindowWithoutOverlap) {
    TempRoot temp;
    TabViewController::setSlideDuration(0);
    // Rows to lay out in the detail lists.
    auto& clutter = AppModuleService::appModules()[3];
    const auto saved = clutter.categories;
    Category& first = clutter.categories->at(0);
    // The rows must be in place before the window is built. Their long names and paths put the
    // text columns under pressure at the least width.
    for (std::int64_t i = 0; i < 3; ++i) {
        const std::string path =
            "/Users/mira/Library/Mail Downloads/invoice-2023-" + std::to_string(i) + ".pdf";
        first.files.push_back(std::make_shared<FolderInfo>(
            i, "invoice-2023-" + std::to_string(i) + ".pdf", ImageHandle::iconForFile(path), 1800000,
            ColorState::white(), false, Date(1.7e9), URL::fileURLWithPath(path, false), false,
            FolderInfo::NodeList{}, false, 1, std::string()));
    }
    auto controller = MainStoryboard::instantiateMainWindow();
    Window* window = controller->contentWindow();
    window->resize(window->minimumSize());
    // Pins the size the layouts are meant for. If the minimum changes, the test stops here rather
    // than measuring at some other size.
    ASSERT_EQ(window->minimumSize(), QSize(900, 700));
    controller->showWindow();
    QApplication::processEvents();
    auto* root = dynamic_cast<RootViewController*>(window->contentViewController());
    ASSERT_TRUE(root);
    auto* split = dynamic_cast<RightSplitController*>(root->child(1));
    ASSERT_TRUE(split);

    // Only the keys matter here: walking the dictionary itself means that a newly registered
    // screen is checked without a change to this test.
    for (const auto& [screen, index] : RightSplitController::tabChildrenDict) {
        split->rightBottomViewTransitionRightTopAndBottomView(screen, TransitionOptions::slideLeft);
        // The new screen gets its geometry while events are processed; measuring earlier would
        // judge positions that are not final.
        QApplication::processEvents();
        // Fatal, because otherwise the faults of the screen still on show would be reported under
        // the wrong name.
        ASSERT_EQ(split->currentRightTopController, screen);
        std::vector<std::string> faults;
        collectFaults(window, "window", faults);
        // ADD_FAILURE does not stop the test, so one run lists the faults of all screens.
        for (const std::string& fault : faults)
            ADD_FAILURE() << screen << ": " << fault;
    }
    window->close();
    clutter.categories = saved;
    // The statuses are static and decide whether a module opens on its overview or its detail, so
    // they are set to 0 for the tests that follow.
    for (auto& [module, status] : RightSplitController::viewStatusDict)
        status = 0;
}
