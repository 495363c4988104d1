/*
 * Loads a controller's view on demand and keeps the tree of child controllers. The view is held
 * through a QPointer, which turns null when a parent widget destroys it first; deletion then does
 * nothing, and the next view() loads afresh. Children are owned by the vector, and their parent
 * pointer is set on insertion and cleared on removal.
 */
#include "platform/appkit/ViewController.hpp"

#include "platform/appkit/View.hpp"

ViewController::ViewController() = default;

ViewController::~ViewController() {
    // Children go first: their views may sit inside this one.
    while (!children_.empty())
        children_.pop_back();
    delete view_.data();
}

QWidget* ViewController::view() {
    // While loadView() runs, a nested view() returns what is set so far, possibly null, instead of
    // recursing. The flag drops before viewDidLoad(), which can already use view().
    if (!view_ && !loading_) {
        loading_ = true;
        loadView();
        if (!view_) view_ = new View();
        loading_ = false;
        viewDidLoad();
    }
    return view_;
}

void ViewController::setView(QWidget* view) {
    if (view_ == view) return;
    delete view_.data();
    view_ = view;
}

ViewController* ViewController::child(std::size_t index) const {
    return index < children_.size() ? children_[index].get() : nullptr;
}

ViewController* ViewController::addChild(std::unique_ptr<ViewController> child) {
    return insertChild(std::move(child), children_.size());
}

ViewController* ViewController::insertChild(std::unique_ptr<ViewController> child, std::size_t at) {
    if (!child) return nullptr;
    // An index past the end appends: 9 with two children becomes 2.
    if (at > children_.size()) at = children_.size();
    child->parent_ = this;
    ViewController* raw = child.get();
    children_.insert(children_.begin() + std::ptrdiff_t(at), std::move(child));
    return raw;
}

std::unique_ptr<ViewController> ViewController::removeChild(std::size_t at) {
    if (at >= children_.size()) return nullptr;
    std::unique_ptr<ViewController> child = std::move(children_[at]);
    children_.erase(children_.begin() + std::ptrdiff_t(at));
    child->parent_ = nullptr;
    return child;
}

void ViewController::loadView() {
    view_ = new View();
}
void ViewController::viewDidLoad() {}
void ViewController::viewWillAppear() {}
void ViewController::viewDidAppear() {}
void ViewController::viewWillDisappear() {}
void ViewController::viewDidDisappear() {}
