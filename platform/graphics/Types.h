#pragma once
#include <algorithm>
#include <cstdint>

// Points, sizes and rectangles as the form library uses them: a rectangle holds its left and
// top edges and the right and bottom edges just outside it.

struct TPoint {
    int X = 0, Y = 0;
    bool operator==(const TPoint &) const = default;
};

struct TSize {
    int cx = 0, cy = 0;
    bool operator==(const TSize &) const = default;
};

struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    bool Contains(int x, int y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
    bool Contains(TPoint p) const { return Contains(p.X, p.Y); }
    TRect Offset(int dx, int dy) const { return {Left + dx, Top + dy, Right + dx, Bottom + dy}; }
    // The common part (empty, at 0, when there is none).
    TRect Intersect(const TRect &o) const {
        TRect r{std::max(Left, o.Left), std::max(Top, o.Top), std::min(Right, o.Right),
                std::min(Bottom, o.Bottom)};
        return r.IsEmpty() ? TRect{} : r;
    }
    // The smallest rectangle holding both (an empty one does not count).
    TRect Union(const TRect &o) const {
        if (IsEmpty())
            return o;
        if (o.IsEmpty())
            return *this;
        return {std::min(Left, o.Left), std::min(Top, o.Top), std::max(Right, o.Right),
                std::max(Bottom, o.Bottom)};
    }
    bool operator==(const TRect &) const = default;
};

inline TRect Rect(int left, int top, int right, int bottom) { return {left, top, right, bottom}; }
inline TRect Bounds(int left, int top, int width, int height) {
    return {left, top, left + width, top + height};
}
inline TPoint Point(int x, int y) { return {x, y}; }
