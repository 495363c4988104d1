/*
 * Keeps one optional image for a view; setting it schedules a repaint, and draw fits it into the
 * whole bounds whatever the dirty rectangle passed in.
 */
#include "platform/appkit/ImageView.hpp"

#include "platform/appkit/Drawing.hpp"

#include <QPainter>

ImageView::ImageView(QWidget* parent) : View(parent) {}

ImageView::ImageView(const Rect& frame, QWidget* parent) : View(frame, parent) {}

void ImageView::setImage(std::optional<Image> image) {
    image_ = std::move(image);
    update();
}

void ImageView::draw(const Rect&) {
    QPainter* painter = Drawing::current();
    if (!painter || !image_) return;
    painter->setRenderHint(QPainter::Antialiasing);
    image_->draw(*painter, QRectF(0, 0, width(), height()));
}
