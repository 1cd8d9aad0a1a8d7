// UI batching: rectangles and text gathered into one vertex batch per texture.
#include "engine/render/Renderer.h"

#include "engine/render/RendererImpl.h"

namespace dr {

std::shared_ptr<Texture> Renderer::Impl::FontTexture(Face& face, int atlasIndex)
{
    if (auto it = face.textures.find(atlasIndex); it != face.textures.end()) return it->second;
    const Font::AtlasView view = face.font->Atlas(atlasIndex);
    std::shared_ptr<Texture> tex;
    if (view.image) tex = Texture::Create(*view.image, {TextureFilter::Linear, TextureWrap::Clamp, false});
    face.textures.emplace(atlasIndex, tex);
    return tex;
}

Renderer::Impl::Face* Renderer::Impl::FaceFor(std::string_view name)
{
    if (name.empty()) return uiFace.font ? &uiFace : nullptr;
    auto it = faces.find(std::string(name));
    if (it == faces.end()) {
        auto face = std::make_unique<Face>();
        std::string path, error;
        if (Assets::ResolveAsset(AssetKind::Font, std::string(name), path, error)) face->font = Font::Load(path);
        if (!face->font)
            Log::Warning("Renderer: font '" + std::string(name) + "' cannot be used" +
                         (error.empty() ? std::string() : " (" + error + ")") + "; the UI font stands in for it");
        it = faces.emplace(std::string(name), std::move(face)).first;
    }
    if (it->second->font) return it->second.get();
    return uiFace.font ? &uiFace : nullptr;
}

void Renderer::Impl::PushQuad(const Rect& r, const Vec2& uv0, const Vec2& uv1, const Color& color, float radial,
                              float amount, bool mirror)
{
    // Corners: bottom-left, bottom-right, top-right, top-left (local 0..1 for the radial fill).
    const Vec2 p[4] = {{r.x, r.y}, {r.Right(), r.y}, {r.Right(), r.Top()}, {r.x, r.Top()}};
    const Vec2 t[4] = {{uv0.x, uv0.y}, {uv1.x, uv0.y}, {uv1.x, uv1.y}, {uv0.x, uv1.y}};
    const Vec2 l[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i : {0, 1, 2, 0, 2, 3}) {
        const Vec2 local = mirror ? Vec2(1.0f - l[i].x, l[i].y) : l[i];
        uiBatch.push_back({p[i], t[i], color, Vec4(radial, amount, local.x, local.y)});
    }
}

void Renderer::Impl::UseUiTexture(const std::shared_ptr<Texture>& tex)
{
    const std::shared_ptr<Texture>& want = tex ? tex : white;
    if (uiBatchTexture != want) {
        FlushUi();
        uiBatchTexture = want;
    }
}

void Renderer::Impl::FlushUi()
{
    if (uiBatch.empty()) return;
    const glm::ivec2 screen = Screen();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, screen.x, screen.y);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(ui->Program());
    const Mat4 proj = glm::ortho(0.0f, float(screen.x), 0.0f, float(screen.y), -1.0f, 1.0f);
    if (int loc = ui->Location("u_Proj"); loc >= 0) glUniformMatrix4fv(loc, 1, GL_FALSE, glm::value_ptr(proj));
    Material none(ui);
    none.SetTexture(uiBatchTexture);
    ApplyParams(*ui, &none);
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(uiBatch.size() * sizeof(UiVertex)), uiBatch.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(uiBatch.size()));
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    uiBatch.clear();
    ++stats.uiBatches;
    detail::CheckGl("Renderer UI");
}

void Renderer::DrawRect(const UiRect& r)
{
    Impl& m = *m_impl;
    Rect rect = r.rect;
    if (!(rect.width > 0.0f) || !(rect.height > 0.0f) || r.color.w <= 0.0f) return;
    const float amount = Clamp01(r.fillAmount);
    if (r.fill != FillMethod::None && amount <= 0.0f) return;
    Vec2 uv0 = r.uvMin, uv1 = r.uvMax;
    // Linear fills just draw the filled part, with the picture cut to match.
    if (r.fill == FillMethod::Horizontal) {
        const float cut = rect.width * amount, ucut = (uv1.x - uv0.x) * amount;
        if (r.fillReversed) {
            rect.x = rect.Right() - cut;
            uv0.x = uv1.x - ucut;
        } else {
            uv1.x = uv0.x + ucut;
        }
        rect.width = cut;
    } else if (r.fill == FillMethod::Vertical) {
        const float cut = rect.height * amount, vcut = (uv1.y - uv0.y) * amount;
        if (r.fillReversed) {
            rect.y = rect.Top() - cut;
            uv0.y = uv1.y - vcut;
        } else {
            uv1.y = uv0.y + vcut;
        }
        rect.height = cut;
    }
    m.UseUiTexture(r.texture);
    const bool radial = r.fill == FillMethod::Radial && amount < 1.0f;
    m.PushQuad(rect, uv0, uv1, r.color, radial ? 1.0f : 0.0f, amount, r.fillReversed);
}

void Renderer::DrawText(std::string_view utf8, const Rect& rect, const TextStyle& style)
{
    Impl& m = *m_impl;
    Impl::Face* face = m.FaceFor(style.font);
    if (!face) {
        m.LogOnce(LogLevel::Warning, "Renderer: DrawText without a font; text is not drawn");
        return;
    }
    if (utf8.empty() || style.color.w <= 0.0f) return;
    std::vector<GlyphQuad> quads;
    const int atlas = face->font->Layout(utf8, rect, style, quads);
    if (quads.empty()) return;
    auto tex = m.FontTexture(*face, atlas);
    if (!tex) return;
    m.UseUiTexture(tex);
    for (const GlyphQuad& g : quads) m.PushQuad(g.rect, g.uvMin, g.uvMax, style.color, 0.0f, 1.0f, false);
}

Vec2 Renderer::MeasureText(std::string_view utf8, float size, float maxWidth, float lineSpacing, std::string_view font)
{
    Impl::Face* face = m_impl->FaceFor(font);
    if (!face) return Vec2(0.0f);
    return face->font->Measure(utf8, size, maxWidth, lineSpacing);
}

bool Renderer::HasFont() const { return m_impl->uiFace.font != nullptr; }

} // namespace dr
