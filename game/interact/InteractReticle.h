#pragma once
// The small mark at the centre of the HUD where a press of "Interact" lands: dim and small over
// nothing usable, bright and larger over something a press would use, with the action's name
// ("Take", "Open", "Close", "Use") under it. Follows the interaction ray's Aim() every frame.
#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace dr {

class Interact;
class Image;
class Text;
class RectTransform;

class InteractReticle : public Component {
public:
    // After the interaction's own step, so a show that starts this frame is already seen.
    static constexpr int kExecutionOrder = 10;

    Image* m_mark = nullptr;  // the mark itself (its rectangle is resized)
    Text* m_label = nullptr;  // the action's name
    Object* m_labelPlate = nullptr; // a dark plate behind the name, shown with it (readable on a lit wall)
    Color m_idleColor{1.f, 1.f, 1.f, 0.35f};
    Color m_activeColor{1.f, 0.85f, 0.4f, 1.f};
    float m_idleSize = 8.f;    // layout pixels
    float m_activeSize = 22.f;

    void OnStart() override;
    void OnFrame() override;

private:
    Interact* m_interact = nullptr; // the scene's interaction ray, found at start
};

} // namespace dr
