#pragma once
// Input: everything the autoplayer does goes out as the input events a person's taps, sticks and
// buttons would make, each stamped with the frame it is fed for and kept, so that the run can
// be written out as an --input script and replayed.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/input/InputScript.h"
#include "engine/math/Math.h"

namespace dr::bot {

class BotInput {
public:
    // `sink` takes each event as it is fed (the engine's input router, or a test's list).
    explicit BotInput(std::function<void(const InputEvent&)> sink) : m_sink(std::move(sink)) {}

    // The frame the next events are for; releases the buttons pressed for the frame before.
    void BeginFrame(int64_t frame);
    int64_t Frame() const { return m_frame; }

    void Tap(Vec2 pixel);
    // Frames since the last tap.
    int64_t SinceTap() const { return m_frame - m_lastTapFrame; }
    // An axis's value from now on; fed only when it changes.
    void SetAxis(const char* name, float value);
    void ReleaseSticks();          // every axis back to 0
    void StopMoving();             // the two walking and two look axes to 0
    // A button pressed for one frame (nothing while it is still down).
    void Press(const char* button);
    // One pointer event of a drag from `from` to `to` over `frames` frames at step `step`
    // (0 the press, `frames` the release); false once the drag is done.
    void DragStep(Vec2 from, Vec2 to, int step, int frames);
    void Quit();

    const InputScript& Script() const { return m_script; }

private:
    void Feed(InputEvent e);

    std::function<void(const InputEvent&)> m_sink;
    InputScript m_script;
    int64_t m_frame = 1;
    int64_t m_lastTapFrame = -1000;
    std::vector<std::pair<std::string, float>> m_axes;   // last value fed per axis
    std::vector<std::pair<std::string, int64_t>> m_held; // buttons to release, and when
};

} // namespace dr::bot
