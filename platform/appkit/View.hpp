#pragma once
// The base of every view of the interface: a widget that can carry a backing layer with a
// background colour, draws its content in draw(), and reports the pointer entering and leaving it
// once it has registered for tracking, with the Mac's assume-inside rule.

#include "platform/appkit/Color.hpp"
#include "platform/appkit/Event.hpp"
#include "platform/appkit/Geometry.hpp"

#include <QWidget>

#include <optional>
#include <string>

// The part of a backing layer the interface uses.
struct Layer {
    std::optional<Color> backgroundColor;
    double cornerRadius = 0;
    // Clips the view's own drawing to the rounded bounds.
    bool masksToBounds = false;
    std::optional<Color> borderColor;
    double borderWidth = 0;
};

class View : public QWidget {
public:
    explicit View(QWidget* parent = nullptr);
    explicit View(const Rect& frame, QWidget* parent = nullptr);
    ~View() override;

    Rect frame() const;
    void setFrame(const Rect& frame);
    Rect bounds() const;

    // A view draws its layer's background under its content once it wants a layer.
    bool wantsLayer() const { return layer_.has_value(); }
    void setWantsLayer(bool wants);
    // The backing layer, made when first asked for.
    Layer& layer();
    const Layer* layerIfAny() const { return layer_ ? &*layer_ : nullptr; }
    // Call after changing the layer's fields so the view repaints.
    void setNeedsDisplay() { update(); }

    std::string identifier;

    // Registers the whole view for pointer tracking. With assumeInside the first event is an exit,
    // whatever the pointer's position: an entry is only reported after the pointer has left once.
    // Registering again starts over. Returns a tag.
    int addTrackingRect(const Rect& rect, bool assumeInside);
    void removeTrackingRect(int tag);

    virtual void mouseEntered(const Event& event);
    virtual void mouseExited(const Event& event);
    // Called by the containers each time the view is placed in a window (again).
    virtual void viewDidMoveToWindow();

protected:
    // Draws the content; the layer's background is already painted. Draw through Drawing.
    virtual void draw(const Rect& dirtyRect);

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // Paints the layer's background and border into the current context.
    void drawLayer(const Rect& dirtyRect);

private:
    std::optional<Layer> layer_;
    int trackingTag_ = 0;
    bool tracking_ = false;
    bool trackingInside_ = false;
};
