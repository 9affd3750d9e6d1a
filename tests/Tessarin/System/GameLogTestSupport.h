// Reading what a game log's text reports. A row that repeats the row before
// it is not written again: one count row after it, "(repeated N more times)",
// says how many more times it came. Tests that count reports count those.
#pragma once

#include <cstdlib>
#include <string>

namespace gamelogtest {

// How many times the log reports a text: each row holding it, plus the
// repeats its count row adds.
inline int CountReports(const std::string& log, const std::string& what)
{
    const std::string repeated = "(repeated ";
    int count = 0;
    for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) {
        ++count;
        // The row after the one holding the text, when it is its count row.
        const size_t rowEnd = log.find("</TR>", at);
        const size_t nextEnd = rowEnd == std::string::npos ? std::string::npos : log.find("</TR>", rowEnd + 5);
        const size_t mark = rowEnd == std::string::npos ? std::string::npos : log.find(repeated, rowEnd);
        if (mark != std::string::npos && mark < nextEnd)
            count += std::atoi(log.c_str() + mark + repeated.size());
    }
    return count;
}

}  // namespace gamelogtest
