#pragma once
// How much of the screen's resolution the 3D view is drawn at: a fixed share (0.5..1.0) the
// player picks, or "auto", where RenderScaleGovernor picks it from the measured frame time. The
// view is drawn at the lower resolution and scaled up to the screen before the user interface,
// which stays sharp (Renderer::SetRenderScale).
//
// The governor is plain arithmetic on frame times, so any platform's loop can feed it (a
// desktop's frame interval, a browser's requestAnimationFrame time):
//     RenderScaleGovernor governor;
//     each frame: renderer.SetRenderScale(governor.Update(frameMs, targetMs));
// or, with a clock instead of frame times, governor.Tick(nowMs, targetMs) (what RenderSystem
// does with Renderer::ScaleGovernor() while the player's setting is "auto").
// It watches the median of the last kWindow frames: above the target by kSlower it steps the
// scale down by kStep; below it by kFaster it steps up again; then it waits kWindow frames
// before the next step, so a single slow frame (a level loading, a save) changes nothing and
// the picture does not pump. A frame interval held at the display's refresh counts as on
// target, so under vsync the scale settles at the highest share that keeps up.
#include <array>
#include <cstddef>

namespace dr {

inline constexpr float kMinRenderScale = 0.5f;
inline constexpr float kMaxRenderScale = 1.0f;

// A stored or chosen scale held to kMinRenderScale..kMaxRenderScale (1 for NaN).
float ClampRenderScale(float scale);

class RenderScaleGovernor {
public:
    static constexpr size_t kWindow = 30;
    static constexpr float kStep = 0.1f;
    static constexpr float kSlower = 1.15f; // median / target above this: draw fewer pixels
    static constexpr float kFaster = 0.75f; // median / target below this: draw more

    // One frame's time (milliseconds, its whole turn of the loop) against the frame time wanted
    // (1000 / the frame rate aimed at); returns the scale to draw the next frame at. Frames of
    // zero, negative or non-finite time are ignored.
    float Update(double frameMs, double targetMs);
    // The same from a clock (milliseconds, any origin): the frame time is the time since the
    // previous Tick. The first Tick, and one after a gap over a second (a level loading, the
    // program in the background), only start the clock again.
    float Tick(double nowMs, double targetMs);
    float Scale() const { return m_scale; }
    // Back to full resolution with no history (a new level, auto switched on again).
    void Reset(float scale = kMaxRenderScale);

private:
    std::array<double, kWindow> m_frames{};
    size_t m_count = 0; // frames seen since the last step (at most kWindow kept)
    size_t m_next = 0;
    float m_scale = kMaxRenderScale;
    double m_lastTick = -1.0;
};

} // namespace dr
