#pragma once
// A container that shows one of its children at a time, filling its own view, and moves between
// two of them with an animated child transition. The children's appearance hooks are called as
// their views come and go.

#include "platform/appkit/ViewController.hpp"

#include <cstdint>
#include <functional>

class QVariantAnimation;

// The Mac's view-controller transition options; the slides say where the new child comes from.
enum class TransitionOptions : std::uint64_t {
    none = 0x0,
    crossfade = 0x1,
    slideUp = 0x10,
    slideDown = 0x20,
    slideLeft = 0x40,
    slideRight = 0x80,
};

class TabViewController : public ViewController {
public:
    TabViewController();
    ~TabViewController() override;

    // The child shown, 0 until a transition moves on.
    std::size_t selectedTabViewItemIndex() const { return selected_; }
    ViewController* selectedChild() const { return child(selected_); }

    // Shows `to` in place of `from`, both children of this container. The shown child changes at
    // once; the slide then plays (a transition started meanwhile ends the running one first).
    virtual void transition(ViewController* from, ViewController* to, TransitionOptions options,
                            std::function<void()> completionHandler = {});

    // How long a slide takes, in milliseconds; 0 switches at once (screenshots, benchmarks).
    static int slideDuration();
    static void setSlideDuration(int milliseconds);

    void viewDidLoad() override;
    void viewWillAppear() override;
    void viewDidAppear() override;
    void viewWillDisappear() override;
    void viewDidDisappear() override;

protected:
    void loadView() override;

private:
    void place(ViewController* child);
    void finishRunningSlide();

    std::size_t selected_ = 0;
    QVariantAnimation* slide_ = nullptr;
    std::function<void()> finishSlide_;
};
