/*
 * Collects UI rectangles, glyphs and free quads as triangles and draws them in the order they were
 * added. Each Add settles the texture through Use before pushing vertices, and Use flushes what
 * was gathered for the previous texture. Flush sets the GL state it needs itself, so it can run
 * between other passes, but it leaves depth testing and culling off.
 */
#include "engine/render/UiBatch.h"

#include <cstddef>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/detail/GlState.h"

namespace dr {

UiBatch::UiBatch(std::shared_ptr<Shader> shader, std::shared_ptr<Texture> white, const RenderContext& context,
                 FrameStats& stats)
    : m_shader(std::move(shader)), m_white(std::move(white)), m_context(context), m_stats(stats)
{
    glGenVertexArrays(1, &m_vao);
    glGenBuffers(1, &m_vbo);
    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    glEnableVertexAttribArray(0);
    // Each pointer call records the buffer bound at that moment in the vertex array, so m_vbo has
    // to be bound first. The locations 0, 2, 3 and 4 must agree with the shader's inputs.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, color)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, fill)));
    glBindVertexArray(0);
}

UiBatch::~UiBatch()
{
    if (m_vao) glDeleteVertexArrays(1, &m_vao);
    if (m_vbo) glDeleteBuffers(1, &m_vbo);
}

void UiBatch::PushQuad(const Rect& r, const Vec2& uv0, const Vec2& uv1, const Color& color, float radial, float amount,
                       bool mirror)
{
    // Corners: bottom-left, bottom-right, top-right, top-left (local 0..1 for the radial fill).
    const Vec2 p[4] = {{r.x, r.y}, {r.Right(), r.y}, {r.Right(), r.Top()}, {r.x, r.Top()}};
    const Vec2 t[4] = {{uv0.x, uv0.y}, {uv1.x, uv0.y}, {uv1.x, uv1.y}, {uv0.x, uv1.y}};
    const Vec2 l[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i : {0, 1, 2, 0, 2, 3}) {
        // Mirroring flips only the local position, from x to 1 - x, so the fill runs the other way
        // round while the picture stays as it is.
        const Vec2 local = mirror ? Vec2(1.0f - l[i].x, l[i].y) : l[i];
        m_vertices.push_back({p[i], t[i], color, Vec4(radial, amount, local.x, local.y)});
    }
}

void UiBatch::Use(const std::shared_ptr<Texture>& texture)
{
    const std::shared_ptr<Texture>& want = texture ? texture : m_white;
    // The gathered vertices belong to the old texture, so they are drawn before it is replaced.
    if (m_texture != want) {
        Flush();
        m_texture = want;
    }
}

void UiBatch::Add(const UiRect& r)
{
    Rect rect = r.rect;
    // Written as a negated comparison so that a NaN size is rejected as well.
    if (!(rect.width > 0.0f) || !(rect.height > 0.0f) || r.color.w <= 0.0f) return;
    const float amount = Clamp01(r.fillAmount);
    if (r.fill != FillMethod::None && amount <= 0.0f) return;
    Vec2 uv0 = r.uvMin, uv1 = r.uvMax;
    // Linear fills just draw the filled part, with the picture cut to match.
    if (r.fill == FillMethod::Horizontal) {
        // With x 100, width 200, u from 0 to 1 and amount 0.25, cut is 50 and ucut 0.25. Normally
        // the rectangle covers 100 to 150 with u 0 to 0.25; reversed it covers 250 to 300 with u
        // 0.75 to 1.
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
    Use(r.texture);
    // A full radial fill is the whole rectangle, so it is sent as a plain one.
    const bool radial = r.fill == FillMethod::Radial && amount < 1.0f;
    PushQuad(rect, uv0, uv1, r.color, radial ? 1.0f : 0.0f, amount, r.fillReversed);
}

void UiBatch::Add(const std::vector<GlyphQuad>& glyphs, const std::shared_ptr<Texture>& atlas, const Color& color)
{
    Use(atlas);
    for (const GlyphQuad& g : glyphs) PushQuad(g.rect, g.uvMin, g.uvMax, color, 0.0f, 1.0f, false);
}

void UiBatch::AddQuad(const Vec2 (&corners)[4], const Color& color)
{
    Use(nullptr);
    for (int i : {0, 1, 2, 0, 2, 3}) m_vertices.push_back({corners[i], Vec2(0.5f), color, Vec4(0.0f, 1.0f, 0.0f, 0.0f)});
}

void UiBatch::Flush()
{
    if (m_vertices.empty()) return;
    // A window of size zero would make the projection divide by zero, so each side is at least 1.
    const glm::ivec2 screen = glm::max(m_context.Size(), glm::ivec2(1));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, screen.x, screen.y);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own source factor of 1 so that an opaque screen stays opaque: 0.5 drawn over 1
    // gives 0.5 + 1 x 0.5 = 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(m_shader->Program());
    const Mat4 proj = glm::ortho(0.0f, float(screen.x), 0.0f, float(screen.y), -1.0f, 1.0f);
    if (int loc = m_shader->Location("u_Proj"); loc >= 0) glUniformMatrix4fv(loc, 1, GL_FALSE, glm::value_ptr(proj));
    Material none(m_shader);
    none.SetTexture(m_texture);
    detail::ApplyParams(*m_shader, &none, *m_white);
    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_vertices.size() * sizeof(Vertex)), m_vertices.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(m_vertices.size()));
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    // m_texture is kept, so further quads with the same texture start the next batch without
    // another flush.
    m_vertices.clear();
    ++m_stats.uiBatches;
    detail::CheckGl("Renderer UI");
}

} // namespace dr
