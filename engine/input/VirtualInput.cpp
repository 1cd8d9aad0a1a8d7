/*
 * Stores named axes and buttons for writers to set and gameplay to read by name. Presses are
 * stamped with the current frame count, and readers compare the stamp with the frame before, so no
 * per-frame reset is needed. An axis is either registered by its owner or a fallback made on first
 * write, and a real one takes the fallback's place.
 */
#include "engine/input/VirtualInput.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"

#include <algorithm>
#include <cmath>

namespace dr {

// m_limit is worked out from m_name because the argument has already been moved from; this depends
// on m_name being declared first.
VirtualAxis::VirtualAxis(std::string name)
    : m_name(std::move(name)), m_limit(m_name == "Horizontal" || m_name == "Vertical" ? 1.f : kLookLimit) {}

void VirtualAxis::SetAxisValue(float value) {
    m_value = std::isfinite(value) ? std::clamp(value, -m_limit, m_limit) : 0.f;
}

float VirtualInput::ReadAxis(std::string_view name) const {
    auto it = m_axes.find(name);
    return it == m_axes.end() ? 0.f : it->second.axis->Value();
}

bool VirtualInput::IsButtonHeld(std::string_view name) const {
    auto it = m_buttons.find(name);
    return it != m_buttons.end() && it->second.down;
}

bool VirtualInput::WasButtonPressed(std::string_view name) const {
    auto it = m_buttons.find(name);
    // A press stamped 7 reads true in frame 8 only. The default stamp of -10 keeps an unpressed
    // button false in the first frames.
    return it != m_buttons.end() && it->second.pressFrame == m_time.frameCount - 1;
}

VirtualInput::Button& VirtualInput::ButtonFor(std::string_view name) {
    auto it = m_buttons.find(name);
    if (it == m_buttons.end()) it = m_buttons.emplace(std::string(name), Button{}).first;
    return it->second;
}

void VirtualInput::PressButton(std::string_view name) {
    Button& b = ButtonFor(name);
    // A repeated press keeps the first stamp, so holding a button gives no second press.
    if (b.down) return;
    b.down = true;
    b.pressFrame = m_time.frameCount;
}

void VirtualInput::ReleaseButton(std::string_view name) {
    Button& b = ButtonFor(name);
    b.down = false;
    b.releaseFrame = m_time.frameCount;
}

void VirtualInput::RegisterAxis(std::shared_ptr<VirtualAxis> axis) {
    if (!axis) return;
    auto it = m_axes.find(axis->Name());
    if (it != m_axes.end() && !it->second.fallback) {
        Log::Error("VirtualInput: there is already a virtual axis named " + axis->Name() +
                   " registered; the new one is ignored");
        return;
    }
    // The name is copied first, since the axis pointer is moved away in the next statement.
    std::string name = axis->Name();
    m_axes[name] = AxisEntry{std::move(axis), false};
}

void VirtualInput::UnregisterAxis(std::string_view name) {
    auto it = m_axes.find(name);
    if (it != m_axes.end()) m_axes.erase(it);
}

bool VirtualInput::HasAxis(std::string_view name) const { return m_axes.find(name) != m_axes.end(); }

VirtualAxis* VirtualInput::FindAxis(std::string_view name) const {
    auto it = m_axes.find(name);
    return it == m_axes.end() ? nullptr : it->second.axis.get();
}

void VirtualInput::SetFallbackAxis(std::string_view name, float value) {
    auto it = m_axes.find(name);
    if (it == m_axes.end())
        it = m_axes.emplace(std::string(name), AxisEntry{std::make_shared<VirtualAxis>(std::string(name)), true}).first;
    it->second.axis->SetAxisValue(value);
}

void VirtualInput::Clear() {
    m_axes.clear();
    m_buttons.clear();
}

} // namespace dr
