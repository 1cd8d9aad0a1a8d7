/*
 * Toggles a door between open and closed, with a clip and a sound for each direction. The state
 * flips as the swing starts, so IsOpen and the NavDoor report the new state before the clip ends.
 */
#include "game/interact/doors/Door.h"
#include "engine/core/Registry.h"

#include "engine/anim/ClipPlayer.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioClipField.h"
#include "engine/core/Object.h"
#include "engine/nav/NavComponents.h"
#include "game/interact/doors/AutomaticDoor.h"

namespace dr {

DR_REGISTER(Door, c) {
    c.Field("m_doorAnimation", &Door::m_doorAnimation);
    c.Field("m_openDoorAnimationName", &Door::m_openDoorAnimationName);
    c.Field("m_closeDoorAnimationName", &Door::m_closeDoorAnimationName);
    c.Field("openSound", &Door::openSound);
    c.Field("closeSound", &Door::closeSound);
    c.Operation("Interact", &Door::Interact);
}

// m_isOpen is not a registered field, so the door starts closed and its NavDoor impassable.
void Door::OnCreate() { UpdateNavDoor(); }

void Door::Interact() {
    // Without a clip player there is no swing to wait for, and each call toggles at once.
    if (m_doorAnimation && m_doorAnimation->IsPlaying()) return; // still swinging
    if (m_isOpen) {
        m_isOpen = false;
        if (m_doorAnimation) m_doorAnimation->Play(m_closeDoorAnimationName);
        PlayClipAtPoint(GetScene(), closeSound, GetObject().Position());
    } else {
        m_isOpen = true;
        if (m_doorAnimation) m_doorAnimation->Play(m_openDoorAnimationName);
        PlayClipAtPoint(GetScene(), openSound, GetObject().Position());
    }
    UpdateNavDoor();
}

void Door::UpdateNavDoor() {
    if (NavDoor* nav = GetComponent<NavDoor>()) nav->SetPassable(m_isOpen);
}

} // namespace dr
