// Helpers of the widget tests that read where a draw left its ink.
#pragma once

#include <cstdint>
#include <utility>

namespace widgettest {

// The first and last of the places 0 to count - 1 along one line of the back
// buffer whose pixel is not black, or (-1, -1) when all are.
template <class PixelAt>
std::pair<int, int> InkSpan(int count, const PixelAt& pixelAt)
{
    int first = -1, last = -1;
    for (int at = 0; at < count; ++at)
        if (pixelAt(at) != 0) {
            if (first < 0)
                first = at;
            last = at;
        }
    return {first, last};
}

}  // namespace widgettest
