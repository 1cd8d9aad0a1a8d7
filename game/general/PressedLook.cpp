#include "game/general/PressedLook.h"

#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/ui/Ui.h"

namespace dr {

DR_REGISTER(PressedLook, c) {
    c.Field("face", &PressedLook::face);
    c.Field("pressedColor", &PressedLook::pressedColor);
    c.Field("label", &PressedLook::label);
    c.Field("pressOffset", &PressedLook::pressOffset);
}

Image* PressedLook::Face() const { return face ? face : GetComponent<Image>(); }

void PressedLook::Press() {
    if (m_pressed) return;
    const Button* button = GetComponent<Button>();
    if (button && !button->interactable) return;
    Image* img = Face();
    if (!img) return;
    m_pressed = true;
    m_restColor = img->color;
    img->color = pressedColor;
    if (label) {
        m_restLabel = label->anchoredPosition;
        label->anchoredPosition = m_restLabel + pressOffset;
    }
}

void PressedLook::Release() {
    if (!m_pressed) return;
    m_pressed = false;
    if (Image* img = Face()) img->color = m_restColor;
    if (label) label->anchoredPosition = m_restLabel;
}

void PressedLook::OnPointerDown(const PointerEvent&) { Press(); }

void PressedLook::OnDrag(const PointerEvent& e) {
    // Dragged off the button, a release would not click it: it no longer looks held.
    const auto* rt = GetComponent<RectTransform>();
    if (rt && !rt->ScreenRect().Contains(e.position)) Release();
}

void PressedLook::OnPointerUp(const PointerEvent&) { Release(); }

// A click that closes the button's window takes the button away before its release arrives.
void PressedLook::OnDisable() { Release(); }

} // namespace dr
