#pragma once
// TrueType text: glyph atlases per pixel size (baked with stb_truetype on first use of a size;
// sizes are whole pixels 4..256, and after 16 different sizes the nearest baked one is reused)
// and line layout (explicit '\n', word wrapping, alignment). CPU only: the renderer turns the
// quads into draws. Text is UTF-8; characters outside the baked set (ASCII, Latin-1, common
// punctuation such as dashes, curly quotes and the ellipsis) show as '?'.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/Bitmap.h"
#include "engine/ui/UiDraw.h"

namespace dr {

struct GlyphQuad {
    Rect rect;  // pixels, origin bottom-left
    Vec2 uvMin; // in the atlas, (0,0) = bottom-left (Texture's convention)
    Vec2 uvMax;
};

class Font {
public:
    // Reads a .ttf/.otf file. nullptr (reason logged) when it is missing or not a font.
    static std::unique_ptr<Font> Load(const std::string& path);
    // From font file bytes (kept by the Font).
    static std::unique_ptr<Font> FromMemory(std::vector<uint8_t> bytes, const std::string& name = "font");
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Distance between baselines of consecutive lines at a size (pixels, lineSpacing 1).
    float LineHeight(float size) const;
    // Width and height (pixels) the text takes. maxWidth > 0 wraps at that width, as DrawText
    // with wrap on does; <= 0 only breaks at '\n'. Empty text measures 0 x 0.
    Vec2 Measure(std::string_view text, float size, float maxWidth = 0.0f, float lineSpacing = 1.0f);
    // Lays the text out inside `rect` by `style` (color unused) and appends one quad per visible
    // glyph. Returns the atlas whose picture the quads refer to (see Atlas()).
    int Layout(std::string_view text, const Rect& rect, const TextStyle& style, std::vector<GlyphQuad>& out);

    // The glyph atlas for a size index returned by Layout: an RGBA picture (white, coverage in
    // alpha) and a counter that changes when the picture does.
    struct AtlasView {
        const Bitmap* image = nullptr;
        int pixelSize = 0;
    };
    AtlasView Atlas(int atlasIndex) const;

private:
    Font() = default;
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace dr
