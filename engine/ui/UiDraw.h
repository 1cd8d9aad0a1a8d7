#pragma once
// What the user interface asks the renderer to draw, its draw list (the renderer consumes it):
// screen-space rectangles and text, in pixels with the origin at the BOTTOM-LEFT of the screen
// and +y up (the same frame PlatformEvent uses).
#include <memory>

#include "engine/math/Math.h"

namespace dr {

class Texture;

struct Rect {
    float x = 0.0f; // left edge, pixels
    float y = 0.0f; // bottom edge, pixels
    float width = 0.0f;
    float height = 0.0f;

    float Right() const { return x + width; }
    float Top() const { return y + height; }
    bool Contains(const Vec2& p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
};

enum class FillMethod {
    None,       // the whole rectangle
    Horizontal, // the left `fillAmount` of it (the right part when fillReversed)
    Vertical,   // the bottom part (the top part when fillReversed)
    Radial,     // a pie from 12 o'clock, clockwise (anticlockwise when fillReversed)
};

struct UiRect {
    Rect rect;
    Color color{1.0f}; // multiplies the texture; alpha blends
    // Optional picture; null = plain color. A sprite is a sub-rectangle given by uvMin/uvMax
    // (texture coordinates, (0,0) = bottom-left of the picture).
    std::shared_ptr<Texture> texture;
    Vec2 uvMin{0.0f, 0.0f};
    Vec2 uvMax{1.0f, 1.0f};
    FillMethod fill = FillMethod::None;
    float fillAmount = 1.0f; // 0..1, clamped
    bool fillReversed = false;

    // A plain colored rectangle.
    static UiRect Solid(const Rect& rect, const Color& color)
    {
        UiRect r;
        r.rect = rect;
        r.color = color;
        return r;
    }
};

enum class TextAlign { Left, Centre, Right };
enum class TextVAlign { Top, Middle, Bottom };

struct TextStyle {
    float size = 24.0f; // pixels from the lowest descender to the highest ascender, 4..256
    Color color{1.0f};
    TextAlign align = TextAlign::Left;
    TextVAlign vAlign = TextVAlign::Top;
    bool wrap = true;          // break lines at spaces (or inside over-long words) to fit the width
    float lineSpacing = 1.0f;  // multiplies the font's line height
    bool clip = true;          // cut glyphs at the rectangle's edges
    // The face: empty for the UI face, else a font asset ("fonts/CourierPrime-Regular.otf").
    // Read during the call only.
    std::string_view font;
};

} // namespace dr
