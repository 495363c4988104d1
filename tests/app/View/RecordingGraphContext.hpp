#pragma once
// A graph context that keeps what a graph draws, in the graph's own coordinates, so tests can read
// the segments, squares, icons and texts of a drawing. A shape is recorded with the clip it was
// drawn under.

#include "platform/graphics/GraphicsContext.hpp"

#include <optional>
#include <string>
#include <vector>

class RecordingGraphContext final : public GraphicsContext {
public:
    struct Shape {
        bool rounded;
        Rect rect;
        double radius;
        Color fill, stroke;
        double lineWidth;
        std::optional<Rect> clip;
    };
    struct Text {
        AttributedString text;
        Rect rect;
    };
    struct Icon {
        std::string name;
        Rect rect;
    };

    std::vector<Shape> shapes;
    std::vector<Text> texts;
    std::vector<Icon> icons;

    void saveGState() override { saved_.push_back({clip_, lineWidth_}); }
    void restoreGState() override {
        if (saved_.empty()) return;
        clip_ = saved_.back().clip;
        lineWidth_ = saved_.back().lineWidth;
        saved_.pop_back();
    }
    void clip(const Rect& rect) override { clip_ = rect; }
    void setLineWidth(double width) override { lineWidth_ = width; }
    void fillStrokeRoundedRect(const Rect& rect, double radius, const Color& fill,
                               const Color& stroke) override {
        shapes.push_back({true, rect, radius, fill, stroke, lineWidth_, clip_});
    }
    void fillStrokeRect(const Rect& rect, const Color& fill, const Color& stroke) override {
        shapes.push_back({false, rect, 0, fill, stroke, lineWidth_, clip_});
    }
    void drawImage(const std::string& name, const Rect& rect) override { icons.push_back({name, rect}); }
    void drawText(const AttributedString& text, const Rect& rect) override { texts.push_back({text, rect}); }
    // Every line is 13 points high and every character 6 points wide.
    Size measure(const AttributedString& text) override { return Size{6.0 * text.string.size(), 13}; }

    // The rounded shapes drawn under a clip: the bar's segments, left to right.
    std::vector<Shape> segments() const {
        std::vector<Shape> out;
        for (const auto& s : shapes)
            if (s.rounded && s.clip) out.push_back(s);
        return out;
    }
    // The legend squares, in drawing order.
    std::vector<Shape> squares() const {
        std::vector<Shape> out;
        for (const auto& s : shapes)
            if (!s.rounded) out.push_back(s);
        return out;
    }
    std::vector<std::string> strings() const {
        std::vector<std::string> out;
        for (const auto& t : texts)
            out.push_back(t.text.string);
        return out;
    }

private:
    struct State {
        std::optional<Rect> clip;
        double lineWidth;
    };
    std::optional<Rect> clip_;
    double lineWidth_ = 1;
    std::vector<State> saved_;
};
