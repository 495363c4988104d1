#pragma once
// The kind names the duplicate screens pass between them ("Video", "Music", "Image",
// "Ducoument", anything else the other kind) as the finder's kinds.

#include "app/Duplicate/DuplicateService.hpp"

#include <string>

struct DuplicateKinds {
    static DuplicateService::duplicateKind kindOf(const std::string& name) {
        using K = DuplicateService::duplicateKind;
        if (name == "Image") return K::image;
        if (name == "Video") return K::video;
        if (name == "Music") return K::music;
        if (name == "Ducoument") return K::documents;
        return K::other;
    }
};
