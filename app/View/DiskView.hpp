#pragma once
// The popover's disk graph: the main volume's capacity beside the disk icon, and one bar split
// into the segments of its disk-usage distribution with a legend entry each; the free space is
// always drawn last, at the right end. Its first drawing starts the sizing of the folders.

#include "app/FileTypeName.hpp"
#include "app/View/GraphView.hpp"
#include "app/View/UIUtil.hpp"
#include "platform/foundation/ByteCountFormatter.hpp"

#include <memory>

class VolumeInfo;

class DiskView : public GraphView {
public:
    explicit DiskView(QWidget* parent = nullptr);

    ByteCountFormatter bytesFormatter = UIUtil::byteCountFormatter();
    bool distribution = false;
    std::shared_ptr<VolumeInfo> volumeInfo;

    void drawDiskBarGraphInContext(GraphicsContext* context);
    SegmentColors colorsForFileType(FileTypeName fileTypeName) const;
    void drawGraph(GraphicsContext* context) override { drawDiskBarGraphInContext(context); }
};
