#pragma once
// A menu button's pressed look. While a finger or the mouse holds the button down, its face
// image takes `pressedColor` and its label sinks by `pressOffset`; when the press ends (released,
// dragged off the button, or the button put away with its window) both come back as they were.
// Only the look: the click stays the Button's, and a button that cannot be pressed does not
// change.
//
// Designer fields:
//   face          the image that changes colour (a child filling the button inside its frame);
//                 null: the button's own image
//   pressedColor  the face's colour while held
//   label         the rectangle that sinks (the button's text); null: nothing moves
//   pressOffset   how far it moves while held, layout units (0, -3: down)
#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace dr {

class Image;
class RectTransform;

class PressedLook : public Component {
public:
    Image* face = nullptr;
    Color pressedColor{0.5f, 0.5f, 0.5f, 1.f};
    RectTransform* label = nullptr;
    Vec2 pressOffset{0.f, -3.f};

    bool Pressed() const { return m_pressed; }

    bool WantsPointerEvents() const override { return true; }
    void OnPointerDown(const PointerEvent& e) override;
    void OnDrag(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e) override;
    void OnDisable() override;

private:
    Image* Face() const;
    void Press();
    void Release();

    bool m_pressed = false;
    Color m_restColor{1.f};
    Vec2 m_restLabel{0.f};
};

} // namespace dr
