#pragma once
// Brightness of drawn pixels, for checks of what a player sees.
#include "engine/render/Bitmap.h"

namespace dr::test {

// Rec. 601 brightness of an RGBA8 pixel, 0..255.
inline float Luma(const glm::u8vec4& p) { return 0.299f * p.x + 0.587f * p.y + 0.114f * p.z; }

// Mean brightness of a box of pixels (x, y from the bottom-left, inclusive-exclusive).
inline float MeanLuma(const Bitmap& img, int x0, int y0, int x1, int y1) {
    float sum = 0.f;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++n) sum += Luma(img.AtBottomLeft(x, y));
    return n ? sum / float(n) : 0.f;
}

} // namespace dr::test
