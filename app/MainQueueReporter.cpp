#include "app/MainQueueReporter.hpp"

#include "platform/dispatch/DispatchQueue.hpp"

MainQueueReporter::MainQueueReporter(const Progress& progress, const ShowPercent& showPercent)
    : progress_(progress ? std::make_shared<const Progress>(progress) : nullptr),
      showPercent_(showPercent ? std::make_shared<const ShowPercent>(showPercent) : nullptr) {}

void MainQueueReporter::progress(std::string path, std::int64_t size) const {
    if (!progress_) return;
    DispatchQueue::main().async([p = progress_, path = std::move(path), size] { (*p)(path, size); });
}

void MainQueueReporter::percent(float step) const {
    if (!showPercent_) return;
    DispatchQueue::main().async([p = showPercent_, step] { (*p)(step); });
}
