#pragma once
// A scan filter's verdict on one entry: whether the entry is added, and whether the walk goes on
// below it. Hashes as its position.

enum class FilterType {
    SkipSelf,            // not added, contents walked
    SkipChildren,        // added, contents not walked
    SkipSelfAndChildren, // not added, contents not walked
    NoSkip,              // added, contents walked
};
