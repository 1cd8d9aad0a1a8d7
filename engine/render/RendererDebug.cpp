// The designer overlay: world lines turned into screen-space strips and labels, batched with the
// user interface (one shader, no depth), so it costs nothing when the overlay is off.
#include "engine/render/Renderer.h"

#include "engine/core/DebugDraw.h"
#include "engine/render/RendererImpl.h"

namespace dr {

// Lines are queued before labels, so labels and their plates end up on top. An empty overlay or a
// viewport without pixels queues nothing, which also keeps the aspect ratio below from dividing by
// zero.
void Renderer::DrawDebug(const ViewCamera& camera, const DebugDraw& overlay, float lineWidth, float labelSize)
{
    Impl& m = *m_impl;
    if (overlay.Empty()) return;
    const glm::ivec4 px = m.ViewportPixels(camera);
    if (px.z < 1 || px.w < 1) return;
    const Vec2 origin(float(px.x), float(px.y)), size(float(px.z), float(px.w));
    const Mat4 viewProj = camera.Projection(size.x / size.y) * camera.View();
    const float half = std::max(lineWidth, 0.5f) * 0.5f;
    // Divides by w to get -1..1, maps that to 0..1, then to viewport pixels. A clip x of 1 with w
    // of 2 gives 0.5, then 0.75, which is pixel 600 in an 800 pixel wide viewport at x 0.
    auto toPixels = [&](const Vec4& clip) { return origin + (Vec2(clip) / clip.w * 0.5f + 0.5f) * size; };

    for (const DebugLine& line : overlay.Lines()) {
        if (line.color.w <= 0.0f) continue;
        Vec4 a = viewProj * Vec4(line.a, 1.0f), b = viewProj * Vec4(line.b, 1.0f);
        // Keep the part in front of the near plane (z >= -w in GL's clip space).
        const float da = a.z + a.w, db = b.z + b.w;
        // Written as negated tests so that a NaN distance counts as behind the plane.
        if (!(da >= 0.0f) && !(db >= 0.0f)) continue;
        // The distances' ratio gives the crossing point: with da = -1 and db = 3 it is 0.25, so a
        // moves a quarter of the way to b.
        if (da < 0.0f) a = a + (b - a) * (da / (da - db));
        else if (db < 0.0f) b = a + (b - a) * (da / (da - db));
        if (a.w <= 1e-6f || b.w <= 1e-6f) continue;
        const Vec2 pa = toPixels(a), pb = toPixels(b);
        if (!std::isfinite(pa.x) || !std::isfinite(pa.y) || !std::isfinite(pb.x) || !std::isfinite(pb.y)) continue;
        const Vec2 d = pb - pa;
        const float len = glm::length(d);
        // The strip reaches half a width past both ends, which fills the corners where lines meet.
        // A line seen end-on has no usable direction, so it becomes a small square.
        const Vec2 along = len > 1e-3f ? d / len * half : Vec2(half, 0.0f);
        const Vec2 across(-along.y, along.x);
        const Vec2 corners[4] = {pa - along - across, pb + along - across, pb + along + across, pa - along + across};
        m.ui->AddQuad(corners, line.color);
        ++m.stats.debugLines;
    }

    if (!m.text.HasUiFace()) return;
    TextStyle style;
    style.size = std::clamp(labelSize, 4.0f, 256.0f);
    style.align = TextAlign::Centre;
    style.vAlign = TextVAlign::Middle;
    style.wrap = false;
    style.clip = false;
    const glm::ivec2 screen = m.Screen();
    for (const DebugLabel& label : overlay.Labels()) {
        if (label.text.empty()) continue;
        const Vec3 at = WorldToScreen(camera, label.position, screen);
        if (at.z <= camera.nearPlane || !std::isfinite(at.x) || !std::isfinite(at.y)) continue;
        const Vec2 extent = MeasureText(label.text, style.size);
        // Pads the text by 4 pixels left and right and 2 above and below: 100 x 14 text gets a 108
        // x 18 plate.
        const Rect box{at.x - extent.x * 0.5f - 4.0f, at.y - extent.y * 0.5f - 2.0f, extent.x + 8.0f, extent.y + 4.0f};
        DrawRect(UiRect::Solid(box, Color(0.0f, 0.0f, 0.0f, 0.6f)));
        style.color = label.color;
        DrawText(label.text, box, style);
    }
}

} // namespace dr
