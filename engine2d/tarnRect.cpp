/*
 * Point and overlap tests on edge coordinates, and growth from the clean state.
 */
#include "engine2d/tarnRect.h"

#include <cmath>

void tarnRect::Encapsulate(float x, float y)
{
    if (bClean) {
        x1 = x2 = x;
        y1 = y2 = y;
        bClean = false;
        return;
    }
    if (x < x1) x1 = x;
    if (x > x2) x2 = x;
    if (y < y1) y1 = y;
    if (y > y2) y2 = y;
}

bool tarnRect::TestPoint(float x, float y) const
{
    return x >= x1 && x < x2 && y >= y1 && y < y2;
}

bool tarnRect::Intersect(const tarnRect* rect) const
{
    // Compares the doubled distance between centres with the summed widths: [0,2] and [2,4] give
    // |2 - 6| = 4, which is not below 4.
    return std::fabs(x1 + x2 - rect->x1 - rect->x2) < (x2 - x1) + (rect->x2 - rect->x1) &&
           std::fabs(y1 + y2 - rect->y1 - rect->y2) < (y2 - y1) + (rect->y2 - rect->y1);
}
