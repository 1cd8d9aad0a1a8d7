/*
 * Converts window and normalised positions and motions, whose y grows downward, into drawable
 * pixels with y growing upward. Sizes below 1 count as 1, so no scale divides by zero.
 */
#include "engine/input/PlatformEvent.h"

#include <algorithm>

namespace dr {

namespace {
float ScaleOf(int drawable, int window) { return float(std::max(drawable, 1)) / float(std::max(window, 1)); }
} // namespace

void PointerMapping::FromWindow(float wx, float wy, float& px, float& py) const
{
    px = (wx + 0.5f) * ScaleOf(drawableWidth, windowWidth);
    // The half pixel aims at the pixel's centre: with a window 600 high and 1200 drawable, wy 0
    // gives 1200 - 0.5 * 2 = 1199.
    py = float(std::max(drawableHeight, 1)) - (wy + 0.5f) * ScaleOf(drawableHeight, windowHeight);
}

void PointerMapping::MotionFromWindow(float wdx, float wdy, float& pdx, float& pdy) const
{
    pdx = wdx * ScaleOf(drawableWidth, windowWidth);
    pdy = -wdy * ScaleOf(drawableHeight, windowHeight);
}

void PointerMapping::FromNormalised(float nx, float ny, float& px, float& py) const
{
    px = nx * float(std::max(drawableWidth, 1));
    py = (1.0f - ny) * float(std::max(drawableHeight, 1));
}

void PointerMapping::MotionFromNormalised(float ndx, float ndy, float& pdx, float& pdy) const
{
    pdx = ndx * float(std::max(drawableWidth, 1));
    pdy = -ndy * float(std::max(drawableHeight, 1));
}

} // namespace dr
