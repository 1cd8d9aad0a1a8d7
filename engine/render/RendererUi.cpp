// The user interface's draw list (engine/ui/UiDraw.h) handed to the UI batch and the text faces.
#include "engine/render/Renderer.h"

#include "engine/render/RendererImpl.h"

namespace dr {

// The rectangle only joins the UI batch here; drawing happens when the batch is flushed, which
// RenderView and PresentView do before their own work.
void Renderer::DrawRect(const UiRect& r) { m_impl->ui->Add(r); }

void Renderer::DrawText(std::string_view utf8, const Rect& rect, const TextStyle& style)
{
    Impl& m = *m_impl;
    if (!m.text.HasUiFace()) {
        m.log.Write(LogLevel::Warning, "Renderer: DrawText without a font; text is not drawn");
        return;
    }
    // The quads go into the same batch as the rectangles, with the atlas they sample; when Layout
    // returns false nothing is added.
    std::vector<GlyphQuad> quads;
    std::shared_ptr<Texture> atlas;
    if (m.text.Layout(utf8, rect, style, quads, atlas)) m.ui->Add(quads, atlas, style.color);
}

Vec2 Renderer::MeasureText(std::string_view utf8, float size, float maxWidth, float lineSpacing, std::string_view font)
{
    return m_impl->text.Measure(utf8, size, maxWidth, lineSpacing, font);
}

bool Renderer::HasFont() const { return m_impl->text.HasUiFace(); }

} // namespace dr
