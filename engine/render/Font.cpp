/*
 * Bakes glyphs into one atlas per pixel size and turns text into positioned quads. Load reads a
 * file and hands the bytes to FromMemory, which checks them and sets up the stb font and the
 * codepoint table. Measure and Layout then take the same path: AtlasFor finds or bakes the atlas,
 * DecodeUtf8 gives codepoints, BreakLines splits them and BlockHeight sizes the result, so
 * measured and drawn text agree. Atlases are appended and not removed, so an index from Layout
 * stays good for the Font's life, while a reference or pointer to an atlas lasts only until
 * another size is baked.
 */
#include "engine/render/Font.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <unordered_map>

#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

#include "engine/core/Log.h"

namespace dr {

namespace {

constexpr int kMinSize = 4;
constexpr int kMaxSize = 256;
constexpr size_t kMaxAtlases = 16;

// The characters baked into every atlas.
std::vector<int> BakedCodepoints()
{
    std::vector<int> cps;
    for (int c = 32; c < 127; ++c) cps.push_back(c);
    for (int c = 160; c < 256; ++c) cps.push_back(c);
    for (int c : {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026, 0x20AC}) cps.push_back(c);
    return cps;
}

// Decodes UTF-8; malformed bytes become U+FFFD.
std::vector<int> DecodeUtf8(std::string_view s)
{
    std::vector<int> out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The top bits of the lead byte give the sequence length; 0 marks a stray continuation
        // byte or an invalid lead.
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size()) {
            out.push_back(0xFFFD);
            // Only one byte is skipped, so a valid character right after a broken sequence is
            // still decoded.
            ++i;
            continue;
        }
        int cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc >> 6) != 2) {
                ok = false;
                break;
            }
            // Each continuation byte adds six bits: E2 82 AC starts as 2, becomes 2 * 64 + 2 =
            // 130, then 130 * 64 + 44 = 8364, which is 0x20AC.
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += size_t(len);
    }
    return out;
}

} // namespace

struct Font::Impl {
    std::string name;
    std::vector<uint8_t> bytes;
    // Holds a pointer into `bytes`, so that buffer must stay unchanged for as long as this is
    // used.
    stbtt_fontinfo info{};
    int ascent = 0, descent = 0, lineGap = 0; // font units
    std::vector<int> codepoints;
    std::unordered_map<int, int> indexOf; // codepoint -> index into codepoints / chars

    struct SizeAtlas {
        int pixelSize = 0;
        float scale = 0.0f;
        Bitmap image;
        std::vector<stbtt_packedchar> chars;
    };
    // Grows in AtlasFor, which may move the elements: call AtlasFor first and take a reference
    // afterwards.
    std::vector<SizeAtlas> atlases;

    // Sizes that round alike share an atlas: 15.5 and 16.4 both give 16. The clamp turns 2 into 4
    // and 300 into 256.
    static int PixelSize(float size) { return std::clamp(int(std::lround(size)), kMinSize, kMaxSize); }

    int AtlasFor(float size)
    {
        const int px = PixelSize(size);
        for (size_t i = 0; i < atlases.size(); ++i)
            if (atlases[i].pixelSize == px) return int(i);
        // Each size costs an atlas (about 1 MB); past a handful, text animating its size reuses
        // the nearest size already baked rather than baking ever more.
        if (atlases.size() >= kMaxAtlases) {
            // The strict comparison lets the atlas baked first win a tie: with 12 and then 16
            // baked, 14 gets 12. The caller must use the returned atlas's own scale, since it may
            // differ from the size asked for.
            size_t best = 0;
            for (size_t i = 1; i < atlases.size(); ++i)
                if (std::abs(atlases[i].pixelSize - px) < std::abs(atlases[best].pixelSize - px)) best = i;
            return int(best);
        }
        SizeAtlas atlas;
        atlas.pixelSize = px;
        // This scale makes ascent - descent equal px pixels, so a single line of size 20 is 20
        // pixels tall.
        atlas.scale = stbtt_ScaleForPixelHeight(&info, float(px));
        atlas.chars.resize(codepoints.size());
        // Small text gets horizontal oversampling for smoother edges.
        const unsigned oversample = px <= 36 ? 2 : 1;
        // Tries squares of 256, 512 and so on up to 4096 until every glyph fits. Each try starts
        // with a blank buffer and a new packing context, and overwrites the glyph records of the
        // try before.
        for (int side = 256;; side *= 2) {
            std::vector<uint8_t> alpha(size_t(side) * side);
            stbtt_pack_context pc;
            // The 1 is the padding, a pixel of space that keeps neighbouring glyphs apart when the
            // atlas is sampled.
            if (!stbtt_PackBegin(&pc, alpha.data(), side, side, 0, 1, nullptr)) break;
            stbtt_PackSetOversampling(&pc, oversample, 1);
            stbtt_pack_range range{};
            range.font_size = float(px);
            range.array_of_unicode_codepoints = codepoints.data();
            range.num_chars = int(codepoints.size());
            range.chardata_for_range = atlas.chars.data();
            const int ok = stbtt_PackFontRanges(&pc, bytes.data(), 0, &range, 1);
            stbtt_PackEnd(&pc);
            // At 4096 the result is kept even if incomplete, with a warning, so the loop ends.
            if (ok || side >= 4096) {
                if (!ok) Log::Warning("Font '" + name + "': some glyphs of size " + std::to_string(px) + " did not fit");
                atlas.image.width = atlas.image.height = side;
                // White everywhere with coverage in alpha lets a draw tint the glyph by
                // multiplying with the text color.
                atlas.image.pixels.assign(size_t(side) * side * 4, 255);
                for (size_t i = 0; i < alpha.size(); ++i) atlas.image.pixels[i * 4 + 3] = alpha[i];
                break;
            }
        }
        atlases.push_back(std::move(atlas));
        return int(atlases.size() - 1);
    }

    int GlyphIndex(int cp) const
    {
        auto it = indexOf.find(cp);
        if (it != indexOf.end()) return it->second;
        // '?' lies in the baked range 32..126, so at() finds it.
        return indexOf.at('?');
    }

    float Advance(const SizeAtlas& a, int cp) const { return a.chars[size_t(GlyphIndex(cp))].xadvance; }

    float Kern(const SizeAtlas& a, int prev, int cp) const
    {
        // A negative prev marks the start of a line, where there is nothing to kern against.
        if (prev < 0) return 0.0f;
        return a.scale * float(stbtt_GetCodepointKernAdvance(&info, prev, cp));
    }

    struct Line {
        size_t begin = 0, end = 0; // codepoint range, without the trailing break/space
        float width = 0.0f;
    };

    // Adds kerning and advance in the order Layout moves its pen, so the width used for wrapping
    // and alignment matches the drawn line.
    float Width(const SizeAtlas& a, const std::vector<int>& cps, size_t begin, size_t end) const
    {
        float w = 0.0f;
        int prev = -1;
        for (size_t i = begin; i < end; ++i) {
            w += Kern(a, prev, cps[i]) + Advance(a, cps[i]);
            prev = cps[i];
        }
        return w;
    }

    // Splits into lines at '\n' and, when maxWidth > 0, greedily at spaces so each line fits;
    // a word longer than the width is split between characters.
    std::vector<Line> BreakLines(const SizeAtlas& a, const std::vector<int>& cps, float maxWidth) const
    {
        std::vector<Line> lines;
        size_t paraBegin = 0;
        // Runs one step past the end so that the last paragraph is emitted without a closing '\n'.
        // Text ending in '\n' therefore gets an extra empty line.
        for (size_t i = 0; i <= cps.size(); ++i) {
            if (i < cps.size() && cps[i] != '\n') continue;
            const size_t paraEnd = i;
            if (maxWidth <= 0.0f) {
                lines.push_back({paraBegin, paraEnd, Width(a, cps, paraBegin, paraEnd)});
            } else if (paraBegin == paraEnd) {
                // An empty paragraph still takes up a line. It must not enter the loop below,
                // which takes at least one codepoint and would run past paraEnd.
                lines.push_back({paraBegin, paraEnd, 0.0f});
            } else {
                size_t start = paraBegin;
                while (true) {
                    // Take whole words (each with the spaces before it) while they fit.
                    size_t end = start;
                    // Measures from the line's start each time, so kerning between words counts.
                    // With 10-pixel characters and a width of 55, "ab cd ef" accepts "ab" (20) and
                    // " cd" (50) but not " ef" (80), leaving "ab cd" and then "ef".
                    for (size_t pos = start; pos < paraEnd;) {
                        size_t wordEnd = pos;
                        while (wordEnd < paraEnd && cps[wordEnd] == ' ') ++wordEnd;
                        while (wordEnd < paraEnd && cps[wordEnd] != ' ') ++wordEnd;
                        if (Width(a, cps, start, wordEnd) > maxWidth) break;
                        end = pos = wordEnd;
                    }
                    // With 10-pixel characters and a width of 35, "abcdef" grows from one
                    // character to three, since a fourth would need 40, and the rest goes to the
                    // next line.
                    if (end == start) {
                        // Not even the first word fits: cut it between characters, keeping at least
                        // one so every line makes progress.
                        end = start + 1;
                        while (end < paraEnd && cps[end] != ' ' && Width(a, cps, start, end + 1) <= maxWidth) ++end;
                    }
                    size_t trimmed = end;
                    while (trimmed > start && cps[trimmed - 1] == ' ') --trimmed;
                    lines.push_back({start, trimmed, Width(a, cps, start, trimmed)});
                    // Spaces at a break belong to neither line.
                    size_t next = end;
                    while (next < paraEnd && cps[next] == ' ') ++next;
                    // Leaving here when only spaces remain keeps them from producing an empty last
                    // line.
                    if (next >= paraEnd) break;
                    start = next;
                }
            }
            paraBegin = i + 1;
        }
        return lines;
    }

    float LineHeight(const SizeAtlas& a, float spacing) const
    {
        // Descent is normally negative in font units, so subtracting it adds the part below the
        // baseline.
        return float(ascent - descent + lineGap) * a.scale * spacing;
    }
    float BlockHeight(const SizeAtlas& a, size_t lineCount, float spacing) const
    {
        if (lineCount == 0) return 0.0f;
        // Spacing counts only between baselines: three lines with a line height of 24 and glyphs
        // 20 tall take 2 * 24 + 20 = 68.
        return float(lineCount - 1) * LineHeight(a, spacing) + float(ascent - descent) * a.scale;
    }
};

// Defined here because destroying the unique_ptr needs the complete Impl, which the header only
// declares.
Font::~Font() = default;

std::unique_ptr<Font> Font::Load(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::Error("Font: cannot read '" + path + "'");
        return nullptr;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return FromMemory(std::move(bytes), path);
}

std::unique_ptr<Font> Font::FromMemory(std::vector<uint8_t> bytes, const std::string& name)
{
    auto impl = std::make_unique<Impl>();
    impl->name = name;
    impl->bytes = std::move(bytes);
    // Fewer than 12 bytes cannot hold a font file's header, so short or empty input is refused
    // before stb reads it.
    const int offset = impl->bytes.size() >= 12 ? stbtt_GetFontOffsetForIndex(impl->bytes.data(), 0) : -1;
    if (offset < 0 || !stbtt_InitFont(&impl->info, impl->bytes.data(), offset)) {
        Log::Error("Font '" + name + "': not a TrueType/OpenType font");
        return nullptr;
    }
    stbtt_GetFontVMetrics(&impl->info, &impl->ascent, &impl->descent, &impl->lineGap);
    impl->codepoints = BakedCodepoints();
    for (size_t i = 0; i < impl->codepoints.size(); ++i) impl->indexOf[impl->codepoints[i]] = int(i);
    // The constructor is private, which rules out make_unique.
    std::unique_ptr<Font> font(new Font());
    font->m_impl = std::move(impl);
    return font;
}

float Font::LineHeight(float size) const
{
    const int px = Impl::PixelSize(size);
    // Works from the font's metrics alone, so no atlas is baked and the method can be const.
    return float(m_impl->ascent - m_impl->descent + m_impl->lineGap) * stbtt_ScaleForPixelHeight(&m_impl->info, float(px));
}

Vec2 Font::Measure(std::string_view text, float size, float maxWidth, float lineSpacing)
{
    if (text.empty()) return Vec2(0.0f);
    const auto& atlas = m_impl->atlases[size_t(m_impl->AtlasFor(size))];
    const std::vector<int> cps = DecodeUtf8(text);
    const auto lines = m_impl->BreakLines(atlas, cps, maxWidth);
    float width = 0.0f;
    for (const auto& l : lines) width = std::max(width, l.width);
    return {width, m_impl->BlockHeight(atlas, lines.size(), lineSpacing)};
}

int Font::Layout(std::string_view text, const Rect& rect, const TextStyle& style, std::vector<GlyphQuad>& out)
{
    // Comes before the empty-text check, so even empty text bakes the size and returns a usable
    // index.
    const int index = m_impl->AtlasFor(style.size);
    const auto& atlas = m_impl->atlases[size_t(index)];
    if (text.empty()) return index;
    const std::vector<int> cps = DecodeUtf8(text);
    // BreakLines reads a width of 0 as no wrapping, so the floor of 1 keeps a zero-width rectangle
    // wrapping.
    const auto lines = m_impl->BreakLines(atlas, cps, style.wrap ? std::max(rect.width, 1.0f) : 0.0f);
    const float lineHeight = m_impl->LineHeight(atlas, style.lineSpacing);
    const float blockHeight = m_impl->BlockHeight(atlas, lines.size(), style.lineSpacing);
    const float ascent = float(m_impl->ascent) * atlas.scale;

    float top = rect.Top();
    // y grows upwards and `top` is the block's upper edge: a 40-pixel block in a rectangle from 0
    // to 100 gets top 70 and spans 30 to 70.
    if (style.vAlign == TextVAlign::Middle) top = rect.y + (rect.height + blockHeight) * 0.5f;
    if (style.vAlign == TextVAlign::Bottom) top = rect.y + blockHeight;
    // Baselines on whole pixels keep glyphs crisp.
    float baseline = std::round(top - ascent);

    const float pw = float(atlas.image.width), ph = float(atlas.image.height);
    for (const auto& line : lines) {
        float x = rect.x;
        if (style.align == TextAlign::Centre) x = rect.x + (rect.width - line.width) * 0.5f;
        if (style.align == TextAlign::Right) x = rect.Right() - line.width;
        x = std::round(x);
        // stb_truetype works in y-down coordinates from the baseline.
        float penX = 0.0f, penY = 0.0f;
        int prev = -1;
        for (size_t i = line.begin; i < line.end; ++i) {
            const int cp = cps[i];
            penX += m_impl->Kern(atlas, prev, cp);
            prev = cp;
            stbtt_aligned_quad q;
            stbtt_GetPackedQuad(atlas.chars.data(), int(pw), int(ph), m_impl->GlyphIndex(cp), &penX, &penY, &q, 0);
            // The pen has already advanced, so a skipped blank still leaves its gap.
            if (q.x1 <= q.x0 || q.y1 <= q.y0) continue; // spaces
            GlyphQuad g;
            // q.y1 is the lower edge in y-down terms: with baseline 50, y0 = -10 and y1 = 2, the
            // quad runs from 48 up to 60.
            g.rect = {x + q.x0, baseline - q.y1, q.x1 - q.x0, q.y1 - q.y0};
            // Atlas rows are top-first in the Bitmap; Texture flips them, so v = 1 - t.
            g.uvMin = {q.s0, 1.0f - q.t1};
            g.uvMax = {q.s1, 1.0f - q.t0};
            if (style.clip) {
                // Cut the quad (and its uvs in proportion) to the rectangle.
                const float x0 = std::max(g.rect.x, rect.x), x1 = std::min(g.rect.Right(), rect.Right());
                const float y0 = std::max(g.rect.y, rect.y), y1 = std::min(g.rect.Top(), rect.Top());
                if (x1 <= x0 || y1 <= y0) continue;
                // Uv change per pixel: cutting 4 pixels off the left of a 10-pixel quad moves its
                // left uv 40% of the way across.
                const Vec2 du = (g.uvMax - g.uvMin) / Vec2(g.rect.width, g.rect.height);
                const Vec2 uv0 = g.uvMin + Vec2(x0 - g.rect.x, y0 - g.rect.y) * du;
                const Vec2 uv1 = g.uvMin + Vec2(x1 - g.rect.x, y1 - g.rect.y) * du;
                g.rect = {x0, y0, x1 - x0, y1 - y0};
                g.uvMin = uv0;
                g.uvMax = uv1;
            }
            out.push_back(g);
        }
        // The step is rounded too, so later baselines stay on whole pixels.
        baseline -= std::round(lineHeight);
    }
    return index;
}

Font::AtlasView Font::Atlas(int atlasIndex) const
{
    // An index out of range gives a view with a null image, which the caller must check for.
    if (atlasIndex < 0 || size_t(atlasIndex) >= m_impl->atlases.size()) return {};
    const auto& a = m_impl->atlases[size_t(atlasIndex)];
    return {&a.image, a.pixelSize};
}

} // namespace dr
