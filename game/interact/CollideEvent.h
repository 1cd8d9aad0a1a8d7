#pragma once
// A noise: when its object hits something faster than 2 units a second (the length of the
// collision's relative velocity), collideSound plays once at the object's position, as a sound
// of its own in the world, and the EnemyCall on the same object summons the enemies there. A
// softer touch (2 or less) does nothing.
//
// Scene content it needs (refused at load otherwise): an EnemyCall, a Rigidbody and a collider
// that is not a trigger on its object, so that it moves and reports its collisions.
#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

namespace dr {

class CollideEvent : public Component {
public:
    AudioClipPtr collideSound;

    void OnCollision(const Collision& collision) override;

    static std::string CheckContent(const CollideEvent& noise);
};

} // namespace dr
