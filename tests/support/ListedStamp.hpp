#pragma once
// What a scan's listing sees of an item as it stands now, as a clean is later handed it: read
// with the keys ItemStamp::ofValues asks for.

#include "platform/foundation/ItemStamp.hpp"

#include <filesystem>

ItemStamp listedStamp(const std::filesystem::path& item);
