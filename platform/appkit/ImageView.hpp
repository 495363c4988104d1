/*
 * A view that holds at most one image; setImage replaces it and asks for a repaint, and with none
 * set draw paints nothing.
 */
#pragma once
// Shows an image scaled proportionally into its bounds, centred.

#include "platform/appkit/Image.hpp"
#include "platform/appkit/View.hpp"

#include <optional>

class ImageView : public View {
public:
    explicit ImageView(QWidget* parent = nullptr);
    explicit ImageView(const Rect& frame, QWidget* parent = nullptr);

    const std::optional<Image>& image() const { return image_; }
    void setImage(std::optional<Image> image);

protected:
    void draw(const Rect& dirtyRect) override;

private:
    std::optional<Image> image_;
};
