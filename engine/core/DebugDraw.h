#pragma once
// The designer overlay: world-space lines and text labels that components add from their
// OnDebugDraw hook (Component.h) while the overlay is on (F3 in a window, --debug-draw on the
// command line). The render step gathers them once per drawn frame, after every component's
// frame step, and the renderer draws them over the main camera's 3D view (after its post
// effects), under the user interface, with no depth test so they show through walls.
//
// Plain data, no GL: gameplay code fills it without knowing the renderer. Positions are in scene
// units, colours linear RGBA 0..1.
#include <span>
#include <string>
#include <vector>

#include "engine/math/Math.h"

namespace dr {

struct DebugLine {
    Vec3 a{0.f}, b{0.f};
    Color color{1.f};
};

struct DebugLabel {
    Vec3 position{0.f}; // the text is centred on this point's place on the screen
    std::string text;   // may hold several lines ('\n')
    Color color{1.f};
};

class DebugDraw {
public:
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool on) { m_enabled = on; }
    void Toggle() { m_enabled = !m_enabled; }

    void Line(const Vec3& a, const Vec3& b, const Color& color) { m_lines.push_back({a, b, color}); }
    // Segments through the points in order (nothing for fewer than two).
    void Polyline(std::span<const Vec3> points, const Color& color);
    // A horizontal circle (in the XZ plane through `centre`); radius in scene units, <= 0 draws nothing.
    void Circle(const Vec3& centre, float radius, const Color& color, int segments = 32);
    // Three crossed segments of `size` through `p`, one per axis.
    void Cross(const Vec3& p, float size, const Color& color);
    void Label(const Vec3& position, std::string text, const Color& color = Color(1.f)) {
        m_labels.push_back({position, std::move(text), color});
    }

    const std::vector<DebugLine>& Lines() const { return m_lines; }
    const std::vector<DebugLabel>& Labels() const { return m_labels; }
    bool Empty() const { return m_lines.empty() && m_labels.empty(); }
    // Drops what was added (the render step does this before gathering a frame).
    void Clear() {
        m_lines.clear();
        m_labels.clear();
    }

private:
    bool m_enabled = false;
    std::vector<DebugLine> m_lines;
    std::vector<DebugLabel> m_labels;
};

} // namespace dr
