#pragma once
// Private to engine/render: the user interface's draws gathered into one vertex batch per
// texture, in painter's order, and drawn over the screen (no depth, alpha blended) when the
// texture changes or the renderer flushes (before a 3D view, at the frame's end, before a
// read-back). Consumes the UI's draw list types (engine/ui/UiDraw.h). Needs the GL context
// current from construction to destruction.
#include <memory>
#include <vector>

#include "engine/render/Font.h"
#include "engine/render/RenderContext.h"
#include "engine/render/Renderer.h"

namespace dr {

class UiBatch {
public:
    // `shader`: the Ui-kind shader (ui.vert/ui.frag); `white`: what an untextured rect samples;
    // `context`: the screen drawn on; `stats`: where the batches drawn are counted.
    UiBatch(std::shared_ptr<Shader> shader, std::shared_ptr<Texture> white, const RenderContext& context,
            FrameStats& stats);
    ~UiBatch();
    UiBatch(const UiBatch&) = delete;
    UiBatch& operator=(const UiBatch&) = delete;

    // A rectangle as the UI asks for it: its linear fills cut, its radial fill left to the shader.
    void Add(const UiRect& rect);
    // Glyphs of one atlas in one colour.
    void Add(const std::vector<GlyphQuad>& glyphs, const std::shared_ptr<Texture>& atlas, const Color& color);
    // An untextured quad with corners in this order: two along one side, then back along the other.
    void AddQuad(const Vec2 (&corners)[4], const Color& color);

    // Draws what is gathered onto the screen and empties the batch.
    void Flush();
    // Drops what is gathered (a new frame).
    void Clear() { m_vertices.clear(); }

private:
    struct Vertex {
        Vec2 position; // pixels, bottom-left origin
        Vec2 uv;
        Vec4 color;
        Vec4 fill; // x: 1 = radial, y: amount, zw: position inside the rectangle 0..1
    };
    void Use(const std::shared_ptr<Texture>& texture);
    void PushQuad(const Rect& r, const Vec2& uv0, const Vec2& uv1, const Color& color, float radial, float amount,
                  bool mirror);

    std::shared_ptr<Shader> m_shader;
    std::shared_ptr<Texture> m_white;
    const RenderContext& m_context;
    FrameStats& m_stats;
    std::shared_ptr<Texture> m_texture; // what the gathered vertices sample
    std::vector<Vertex> m_vertices;
    uint32_t m_vao = 0, m_vbo = 0;
};

} // namespace dr
