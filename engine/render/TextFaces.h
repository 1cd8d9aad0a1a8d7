#pragma once
// Private to engine/render: the renderer's text. The UI face (a font asset, else a system font
// file) and the faces texts name (TextStyle::font), each loaded when first used; a face that
// cannot be loaded is said once and the UI face stands in for it. Texts are laid out into glyph
// quads on a face's atlas, whose picture becomes a texture once per atlas. Needs the GL context
// current for the textures.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/render/Font.h"
#include "engine/render/Texture.h"

namespace dr {

class TextFaces {
public:
    // The UI face: the font asset `uiFont`, else the font file `fallbackPath` (may be empty);
    // without either, text is not drawn (said once here).
    void LoadUiFace(const std::string& uiFont, const std::string& fallbackPath);
    bool HasUiFace() const { return m_ui.font != nullptr; }

    // The glyph quads of a text laid out inside `rect` and the texture they sample; false when
    // there is no face or nothing to draw (no text, a transparent colour, no glyph).
    bool Layout(std::string_view utf8, const Rect& rect, const TextStyle& style, std::vector<GlyphQuad>& quads,
                std::shared_ptr<Texture>& atlas);
    // See Renderer::MeasureText; 0 x 0 without a face.
    Vec2 Measure(std::string_view utf8, float size, float maxWidth, float lineSpacing, std::string_view font);

private:
    struct Face {
        std::unique_ptr<Font> font;
        std::unordered_map<int, std::shared_ptr<Texture>> textures; // by atlas index
    };
    // The face a text names ("" the UI face); null when not even the UI face could be loaded.
    Face* For(std::string_view name);
    std::shared_ptr<Texture> AtlasTexture(Face& face, int atlasIndex);

    Face m_ui;
    std::unordered_map<std::string, std::unique_ptr<Face>> m_named;
};

} // namespace dr
