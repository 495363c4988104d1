#pragma once
// Dates as text in local time, from a pattern of the usual letters: yyyy, yy, MM, M, dd, d, HH,
// H, mm, ss; text in single quotes and any other character stand as they are. A date that is not
// a finite number gives "".

#include "platform/foundation/Date.hpp"

#include <string>

class DateFormatter {
public:
    std::string dateFormat;

    std::string string(const Date& date) const;
};
