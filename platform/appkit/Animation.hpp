#pragma once
// A number animated over time, as a layer's basic and keyframe animations move a property: from
// key values at fractions of the duration, eased linearly between them, repeated a number of
// times or for ever. Each new value goes to the owner's closure, which redraws what it moves.
// Main thread only; the animation stops when it is destroyed.

#include <functional>
#include <memory>
#include <vector>

class Animation {
public:
    struct KeyValue {
        // Fraction of the duration, 0 to 1.
        double at;
        double value;
    };
    using ValueChanged = std::function<void(double value)>;
    static constexpr int repeatForever = -1;

    // The key values need one at 0 and one at 1.
    Animation(std::vector<KeyValue> values, double durationSeconds, int repeatCount,
              ValueChanged valueChanged);
    ~Animation();
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    void start();
    void stop();
    bool isRunning() const;

private:
    class Runner;
    std::unique_ptr<Runner> runner_;
};
