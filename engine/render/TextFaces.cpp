/*
 * Finds the font for a text, lays the text out and hands back the quads with the texture they
 * sample. Layout and Measure both go through For, which loads a named face at its first use and
 * falls back to the UI face. LoadUiFace has to run first for that fallback to exist.
 */
#include "engine/render/TextFaces.h"

#include "engine/core/Log.h"
#include "engine/data/Assets.h"

namespace dr {

void TextFaces::LoadUiFace(const std::string& uiFont, const std::string& fallbackPath)
{
    // The game's own UI face first, so text looks the same on every machine; the system's
    // font only when the assets lack it.
    std::string bundled, error;
    if (Assets::ResolveAsset(AssetKind::Font, uiFont, bundled, error)) m_ui.font = Font::Load(bundled);
    if (!m_ui.font && !fallbackPath.empty()) m_ui.font = Font::Load(fallbackPath);
    if (!m_ui.font) Log::Warning("Renderer: no font could be loaded; text will not be drawn");
}

TextFaces::Face* TextFaces::For(std::string_view name)
{
    if (name.empty()) return m_ui.font ? &m_ui : nullptr;
    auto it = m_named.find(std::string(name));
    if (it == m_named.end()) {
        auto face = std::make_unique<Face>();
        std::string path, error;
        if (Assets::ResolveAsset(AssetKind::Font, std::string(name), path, error)) face->font = Font::Load(path);
        // A face that failed is still stored, with a null font, so later texts skip the search and
        // the warning and go straight to the UI face.
        if (!face->font)
            Log::Warning("Renderer: font '" + std::string(name) + "' cannot be used" +
                         (error.empty() ? std::string() : " (" + error + ")") + "; the UI font stands in for it");
        it = m_named.emplace(std::string(name), std::move(face)).first;
    }
    if (it->second->font) return it->second.get();
    return m_ui.font ? &m_ui : nullptr;
}

std::shared_ptr<Texture> TextFaces::AtlasTexture(Face& face, int atlasIndex)
{
    if (auto it = face.textures.find(atlasIndex); it != face.textures.end()) return it->second;
    const Font::AtlasView view = face.font->Atlas(atlasIndex);
    std::shared_ptr<Texture> tex;
    if (view.image) tex = Texture::Create(*view.image, {TextureFilter::Linear, TextureWrap::Clamp, false});
    // A null texture is remembered too, so an atlas without a picture is not tried again and
    // Layout keeps returning false for it.
    face.textures.emplace(atlasIndex, tex);
    return tex;
}

bool TextFaces::Layout(std::string_view utf8, const Rect& rect, const TextStyle& style, std::vector<GlyphQuad>& quads,
                       std::shared_ptr<Texture>& atlas)
{
    Face* face = For(style.font);
    if (!face || utf8.empty() || style.color.w <= 0.0f) return false;
    // Cleared only past the checks above: when those return false, the caller's quads still hold
    // their old contents.
    quads.clear();
    const int index = face->font->Layout(utf8, rect, style, quads);
    if (quads.empty()) return false;
    atlas = AtlasTexture(*face, index);
    return atlas != nullptr;
}

Vec2 TextFaces::Measure(std::string_view utf8, float size, float maxWidth, float lineSpacing, std::string_view font)
{
    Face* face = For(font);
    if (!face) return Vec2(0.0f);
    return face->font->Measure(utf8, size, maxWidth, lineSpacing);
}

} // namespace dr
