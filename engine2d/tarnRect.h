// An axis-aligned rectangle that can grow around points. A clean rectangle
// holds no point yet; the first point it encapsulates becomes all four edges.
#pragma once

class tarnRect {
public:
    float x1, y1, x2, y2;
    bool bClean;

    tarnRect() : x1(0.0f), y1(0.0f), x2(0.0f), y2(0.0f), bClean(true) {}
    tarnRect(float _x1, float _y1, float _x2, float _y2)
        : x1(_x1), y1(_y1), x2(_x2), y2(_y2), bClean(false) {}

    // Marks the rectangle empty; the edges keep their values until the next point.
    void Clear() { bClean = true; }
    void Encapsulate(float x, float y);
    // Left and top edges are inside, right and bottom edges outside.
    bool TestPoint(float x, float y) const;
    // Rectangles that only touch do not intersect.
    bool Intersect(const tarnRect* rect) const;
};
