/*
 * Converts the layer's plain colour, font and rectangle records to Qt's types, and colours and
 * rectangles back again. Colours and rectangles are converted without any state. A font is worked
 * out from its name and size once, then served from a cache that lasts as long as the process and
 * is guarded by a mutex.
 */
#include "platform/appkit/QtConversions.hpp"

#include <QApplication>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace {

// Infinities and NaN become 0; std::clamp alone would hand NaN on.
double clamp01(double v) {
    return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
}

struct StyleWord {
    const char* word;
    QFont::Weight weight;
    bool italic;
};

// The style words of Mac font names after the "-".
const StyleWord styleWords[] = {
    {"Roman", QFont::Normal, false},      {"Regular", QFont::Normal, false},
    {"Medium", QFont::Medium, false},     {"Light", QFont::Light, false},
    {"Thin", QFont::Thin, false},         {"UltraLight", QFont::ExtraLight, false},
    {"Semibold", QFont::DemiBold, false}, {"SemiBold", QFont::DemiBold, false},
    {"Bold", QFont::Bold, false},         {"Heavy", QFont::ExtraBold, false},
    {"Black", QFont::Black, false},       {"Italic", QFont::Normal, true},
    {"Oblique", QFont::Normal, true},     {"BoldItalic", QFont::Bold, true},
    {"LightItalic", QFont::Light, true},
};

} // namespace

QColor toQColor(const Color& color) {
    return QColor::fromRgbF(float(clamp01(color.red)), float(clamp01(color.green)),
                            float(clamp01(color.blue)), float(clamp01(color.alpha)));
}

Color fromQColor(const QColor& color) {
    return Color{color.redF(), color.greenF(), color.blueF(), color.alphaF()};
}

QFont toQFont(const Font& font) {
    // Resolving a family goes through the host's font matching, so made fonts are kept.
    static std::mutex mutex;
    static std::map<std::pair<std::string, int>, QFont> cache;
    // Rounded to whole pixels and held to at least 1, as Qt takes no pixel size of zero or less.
    // Sizes 12.4 and 12 therefore share one cached font.
    const int pixels = std::max(1, int(std::lround(font.pointSize)));
    std::lock_guard lock(mutex);
    auto key = std::make_pair(font.fontName, pixels);
    if (auto it = cache.find(key); it != cache.end()) return it->second;

    // Starting from the application's font lets an empty name keep its family. A later change of
    // that font does not reach fonts already in the cache.
    QFont out = QApplication::font();
    std::string family = font.fontName;
    QFont::Weight weight = QFont::Normal;
    bool italic = false;
    // "Helvetica-Bold" becomes the family "Helvetica" in bold. A word missing from the table,
    // compared with its case, leaves the whole name as the family at normal weight, since the
    // hyphen may be part of it.
    if (auto dash = family.rfind('-'); dash != std::string::npos && dash > 0) {
        const std::string style = family.substr(dash + 1);
        for (const auto& w : styleWords) {
            if (style == w.word) {
                weight = w.weight;
                italic = w.italic;
                family.resize(dash);
                break;
            }
        }
    }
    if (!family.empty()) out.setFamily(QString::fromStdString(family));
    out.setWeight(weight);
    out.setItalic(italic);
    out.setPixelSize(pixels);
    cache.emplace(key, out);
    return out;
}

QRectF toQRect(const Rect& rect) {
    return QRectF(rect.x, rect.y, rect.width, rect.height);
}

Rect fromQRect(const QRectF& rect) {
    return Rect{rect.x(), rect.y(), rect.width(), rect.height()};
}
