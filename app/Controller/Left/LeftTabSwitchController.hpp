#pragma once
// The container of the left module list: the route by which other controllers reach the list (its
// child 0).

#include "platform/appkit/TabViewController.hpp"

class LeftTabSwitchController : public TabViewController {};
