/*
 * Draws the disk bar in layers: the caption, a full bar in the free-space colours, then the
 * segments of the distribution over it. The loop paints each segment through drawClipRect and
 * drawLegendInfo, except the free one, which it copies and holds back until the loop ends. The
 * figures come from the VolumeInfo taken at construction.
 */
#include "app/View/DiskView.hpp"

#include "app/UIInfo.hpp"
#include "app/VolumeInfo.hpp"

#include <optional>

DiskView::DiskView(QWidget* parent) : GraphView(parent), volumeInfo(VolumeInfo::getMainVolume()) {}

GraphView::SegmentColors DiskView::colorsForFileType(FileTypeName fileTypeName) const {
    auto pair = [](const char* stroke, const char* fill) {
        return SegmentColors{UIInfo::nsColor(stroke), UIInfo::nsColor(fill)};
    };
    switch (fileTypeName) {
    case FileTypeName::Apps:
        return pair("disk_apps_stroke_color", "disk_apps_fill_color");
    case FileTypeName::IOS:
    case FileTypeName::iCloud:
    case FileTypeName::iTunes:
        return pair("disk_backup_stroke_color", "disk_backup_fill_color");
    case FileTypeName::Document:
        return pair("disk_document_stroke_color", "disk_document_fill_color");
    case FileTypeName::Available:
        return pair("disk_available_stroke_color", "disk_available_fill_color");
    case FileTypeName::Music:
    case FileTypeName::Movie:
    case FileTypeName::Picture:
    case FileTypeName::Mail:
    case FileTypeName::Other:
    case FileTypeName::Calculating:
        // These kinds share the pair below, as would a value the switch does not list.
        break;
    }
    return pair("disk_other_stroke_color", "disk_other_fill_color");
}

void DiskView::drawDiskBarGraphInContext(GraphicsContext* context) {
    const double offset = Constants::diskBarOffset;
    drawCategoryInfo(context, offset, "Disk", bytesFormatter.string(volumeInfo->capacity));
    const Rect bar = barChartRectangle(offset);
    drawRoundedRect(bar, context, Constants::barChartCornerRadius,
                    UIInfo::nsColor("disk_available_stroke_color"),
                    UIInfo::nsColor("disk_available_fill_color"));

    const auto segments = volumeInfo->getDistribution();
    // Without a distribution only the caption and the bar in the free-space colours are drawn.
    if (!segments) return;
    const int n = static_cast<int>(segments->size());
    // drawClipRect moves this along by reference, so the order of the calls is the order on the
    // bar.
    Rect clip = bar;
    bool freeSeen = false;
    std::optional<FileType> free;
    for (int i = 0; i < n; ++i) {
        const FileType& segment = (*segments)[i];
        const std::string display = name(segment.name);
        if (display.find("Available") != std::string::npos) {
            freeSeen = true;
            free = segment;
            continue;
        }
        const SegmentColors colors = colorsForFileType(segment.name);
        drawClipRect(context, bar, clip, segment.percent, colors);
        // Segments after the free one move up a slot. For Apps, Available, Other the slots are 0,
        // none and 1, and the free space then takes n - 1 = 2.
        const int slot = freeSeen ? i - 1 : i;
        drawLegendInfo(context, bar, slot, display, bytesFormatter.string(segment.bytes), n, colors);
    }
    if (freeSeen) {
        const SegmentColors colors = colorsForFileType(free->name);
        drawClipRect(context, bar, clip, free->percent, colors);
        drawLegendInfo(context, bar, n - 1, localized(name(free->name)), bytesFormatter.string(free->bytes),
                       n, colors);
    }
}
