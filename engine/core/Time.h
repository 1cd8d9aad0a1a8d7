#pragma once
// Game time. Engine::Frame advances it once at the start of every frame.
#include <cstdint>

namespace dr {

struct Time {
    // Scaled seconds of this frame (step * timeScale); 0 while paused.
    float deltaTime = 0.f;
    // Real (windowed, clamped) or fixed (headless) seconds of this frame.
    float unscaledDeltaTime = 0.f;
    // Scaled seconds since the engine started; waits of timed sequences compare against this.
    double time = 0.0;
    double unscaledTime = 0.0;
    // Multiplies every frame's step; 0 freezes scaled waits and movement. Never negative.
    float timeScale = 1.f;
    // Number of the frame being run; the first frame is 1, 0 before any frame.
    int64_t frameCount = 0;
};

} // namespace dr
