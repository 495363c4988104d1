/*
 * Leaves the timing to a Qt variant animation held in a private runner, which keeps Qt out of the
 * header. The constructor loads the keys, duration and loop count; once started, each changed
 * value goes to the owner's closure.
 */
#include "platform/appkit/Animation.hpp"

#include <QVariantAnimation>

#include <cmath>

class Animation::Runner {
public:
    QVariantAnimation animation;
};

Animation::Animation(std::vector<KeyValue> values, double durationSeconds, int repeatCount,
                     ValueChanged valueChanged)
    : runner_(std::make_unique<Runner>()) {
    QVariantAnimation& a = runner_->animation;
    for (const KeyValue& key : values)
        a.setKeyValueAt(key.at, key.value);
    a.setDuration(static_cast<int>(std::lround(durationSeconds * 1000)));
    a.setLoopCount(repeatCount);
    // Connected last, so that setting up the keys reports nothing to the closure.
    QObject::connect(&a, &QVariantAnimation::valueChanged,
                     [changed = std::move(valueChanged)](const QVariant& v) {
                         if (changed) changed(v.toDouble());
                     });
}

Animation::~Animation() = default;

void Animation::start() {
    runner_->animation.start();
}

void Animation::stop() {
    runner_->animation.stop();
}

bool Animation::isRunning() const {
    return runner_->animation.state() == QAbstractAnimation::Running;
}
