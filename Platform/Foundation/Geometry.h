#pragma once

namespace platform {

struct Point {
    double x = 0;
    double y = 0;

    friend bool operator==(const Point&, const Point&) = default;
};

// A rectangle by origin and size, with the rules of the platform's rectangle type: edges are read from
// the standardized rectangle (a negative width or height extends to the other side of the origin), and
// the null rectangle (an infinite origin) is what an empty intersection gives.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    static Rect null();
    bool isNull() const;

    double minX() const;
    double maxX() const;
    double minY() const;
    double maxY() const;

    // The same area with a non-negative width and height.
    Rect standardized() const;
    // The common area, or the null rectangle when the two only touch or lie apart.
    Rect intersection(const Rect& other) const;
    bool intersects(const Rect& other) const;
    // The smallest rectangle with whole-number origin and size that contains this one: the origin
    // floored, the far edges raised. The null rectangle stays null.
    Rect integral() const;
    // Half-open: x in [minX, maxX), y in [minY, maxY).
    bool contains(Point point) const;

    // Exact comparison of the four numbers; two null rectangles are equal.
    friend bool operator==(const Rect& left, const Rect& right);
};

// Whether the pointer is in `rect` in coordinates whose y grows upwards: x in [minX, maxX), y in
// (minY, maxY], so that the top row of pixels, not the one below the bottom edge, belongs to it.
bool mouseInRect(Point point, const Rect& rect);

} // namespace platform
