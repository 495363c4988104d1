#pragma once
// The question asked before a clean that would take away every item of some groups, so that what
// they hold would be gone from the disk: every copy of a file, every photo of a shot. It says how
// many groups, and offers to keep the first item of each (the default), to remove them all, or to
// cancel the clean.

#include <cstddef>
#include <string>

class WholeGroupsQuestion {
public:
    WholeGroupsQuestion() = delete;

    enum class Answer { keepFirst, removeAll, cancel };
    // The English keys of the texts: what one group and what several ("%@" their number) lose,
    // and the title of the first answer.
    struct Texts {
        std::string oneGroup;
        std::string groups;
        std::string keepFirst;
    };

    static Answer ask(std::size_t groups, const Texts& texts);
};
