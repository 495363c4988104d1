#pragma once
// What an Extensions item row asks of the screen that shows it: to switch its item off or on, and
// whether that item's move is running, while which the row's switch stays disabled.

#include "platform/foundation/URL.hpp"

#include <string>

class ExtensionMoveController {
public:
    virtual ~ExtensionMoveController() = default;
    // Main thread.
    virtual void moveItem(const URL& url) = 0;
    virtual bool isMoving(const std::string& url) const = 0;
};
