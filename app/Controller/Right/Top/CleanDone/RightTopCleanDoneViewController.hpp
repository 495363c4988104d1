#pragma once
// The top half of the clean-done screen: the cleaned module's picture and the size freed.

#include "app/Controller/Right/Top/RightTopViewController.hpp"

#include <QPointer>

#include <cstdint>

class ImageView;
class TextField;

class RightTopCleanDoneViewController : public RightTopViewController {
public:
    // The module whose clean finished last, and the bytes that clean freed; main thread only.
    static inline std::int64_t moduleIndex = 0;
    static inline std::int64_t cleanSize = 0;

    QPointer<ImageView> imageViews;
    QPointer<TextField> cleanSizeTextField;

    void viewWillAppear() override;

protected:
    void loadView() override;
};
