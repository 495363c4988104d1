#pragma once
// A pointer event as the views' pointer callbacks receive it.

#include "platform/appkit/Geometry.hpp"

struct Event {
    // Where the pointer was, in the coordinates of the view that receives the event.
    Point locationInView;
};
