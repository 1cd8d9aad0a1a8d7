/*
 * Steps a render scale up or down from the median of recent frame times. Tick turns clock readings
 * into intervals for Update, which collects them in a ring buffer and leaves the scale alone until
 * the window is full. Reset forgets the history.
 */
#include "engine/render/RenderScale.h"

#include <algorithm>
#include <cmath>

namespace dr {

float ClampRenderScale(float scale)
{
    if (!std::isfinite(scale)) return kMaxRenderScale;
    return std::clamp(scale, kMinRenderScale, kMaxRenderScale);
}

float RenderScaleGovernor::Update(double frameMs, double targetMs)
{
    if (!std::isfinite(frameMs) || frameMs <= 0.0 || !std::isfinite(targetMs) || targetMs <= 0.0) return m_scale;
    m_frames[m_next] = frameMs;
    m_next = (m_next + 1) % kWindow;
    if (++m_count < kWindow) return m_scale;
    std::array<double, kWindow> sorted = m_frames;
    // Works on a copy, since reordering m_frames would lose which entry is oldest. With a 16 ms
    // target, a 20 ms median gives 1.25, so a scale of 1.0 steps to 0.9.
    std::nth_element(sorted.begin(), sorted.begin() + kWindow / 2, sorted.end());
    const double ratio = sorted[kWindow / 2] / targetMs;
    float next = m_scale;
    if (ratio > kSlower) next = m_scale - kStep;
    else if (ratio < kFaster) next = m_scale + kStep;
    // Rounding to hundredths keeps float error from building up over repeated steps.
    next = ClampRenderScale(std::round(next * 100.0f) / 100.0f);
    if (next != m_scale) {
        m_scale = next;
        m_count = 0; // judge the new scale on frames drawn at it
    } else {
        m_count = kWindow; // keep watching every frame
    }
    return m_scale;
}

float RenderScaleGovernor::Tick(double nowMs, double targetMs)
{
    const double last = m_lastTick;
    m_lastTick = nowMs;
    if (last < 0.0 || !std::isfinite(nowMs) || nowMs - last > 1000.0) return m_scale;
    return Update(nowMs - last, targetMs);
}

void RenderScaleGovernor::Reset(float scale)
{
    m_scale = ClampRenderScale(scale);
    m_count = 0;
    m_next = 0;
    m_lastTick = -1.0;
}

} // namespace dr
