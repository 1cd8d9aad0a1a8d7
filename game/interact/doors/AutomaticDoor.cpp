/*
 * Opens and closes an animated door from the entries and exits that its two DoorTriggers report.
 * ActorEnterOnTrigger stores the side in m_openState, which ActorExitTrigger later reads to pick
 * the closing clip. Unlock and SetPower clear blocking flags and switch the triggers on. Each of
 * them ends with UpdateNavDoor, so navigation agrees with the flags.
 */
#include "game/interact/doors/AutomaticDoor.h"
#include "engine/core/Registry.h"

#include "engine/anim/ClipPlayer.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioClipField.h"
#include "engine/core/Object.h"
#include "engine/nav/NavComponents.h"
#include "game/interact/doors/DoorTrigger.h"

namespace dr {

DR_REGISTER(AutomaticDoor, c) {
    c.Field("m_doorAnimation", &AutomaticDoor::m_doorAnimation);
    c.Field("m_triggerA", &AutomaticDoor::m_triggerA);
    c.Field("m_triggerB", &AutomaticDoor::m_triggerB);
    c.Field("m_triggersParent", &AutomaticDoor::m_triggersParent);
    c.Field("m_open_A_Name", &AutomaticDoor::m_open_A_Name);
    c.Field("m_open_B_Name", &AutomaticDoor::m_open_B_Name);
    c.Field("m_close_A_Name", &AutomaticDoor::m_close_A_Name);
    c.Field("m_close_B_Name", &AutomaticDoor::m_close_B_Name);
    c.Field("m_locked", &AutomaticDoor::m_locked);
    c.Field("m_jamned", &AutomaticDoor::m_jamned);
    c.Field("m_needPower", &AutomaticDoor::m_needPower);
    c.Field("m_keyId", &AutomaticDoor::m_keyId);
    c.Field("m_openSound", &AutomaticDoor::m_openSound);
    c.Field("m_closeSound", &AutomaticDoor::m_closeSound);
    c.Field("m_unlockSound", &AutomaticDoor::m_unlockSound);
    c.Field("m_unlockOpensForThoseInside", &AutomaticDoor::m_unlockOpensForThoseInside);
    c.Operation("ActorEnterOnTrigger", &AutomaticDoor::ActorEnterOnTrigger);
    c.Operation("ActorExitTrigger", &AutomaticDoor::ActorExitTrigger);
    c.Operation("Unlock", &AutomaticDoor::Unlock);
    c.Operation("SetPower", &AutomaticDoor::SetPower);
}

void AutomaticDoor::OnCreate() {
    if (m_triggersParent) m_triggersParent->SetActive(!m_locked && !m_jamned && !m_needPower);
    UpdateNavDoor();
}

void AutomaticDoor::PlayClip(const std::string& name) {
    if (m_doorAnimation) m_doorAnimation->Play(name);
}

void AutomaticDoor::ActorEnterOnTrigger(int id) {
    if (m_locked) return;
    // Only a closed door reacts, so stepping into the second volume on the way through does not
    // restart the swing.
    if (id == 1 && m_openState == 0) {
        PlayClipAtPoint(GetScene(), m_openSound, GetObject().Position());
        PlayClip(m_open_B_Name);
        m_openState = 2;
    } else if (id == 0 && m_openState == 0) {
        PlayClipAtPoint(GetScene(), m_openSound, GetObject().Position());
        PlayClip(m_open_A_Name);
        m_openState = 1;
    }
}

void AutomaticDoor::ActorExitTrigger(int) {
    if (m_locked) return;
    // DoorTrigger clears its own flag before calling. An actor crossing from A to B leaves A while
    // B's flag is set, so the door stays open until B is left too.
    if ((m_triggerA && m_triggerA->m_actorOnTrigger) || (m_triggerB && m_triggerB->m_actorOnTrigger)) return;
    if (m_openState != 1 && m_openState != 2) return;
    PlayClipAtPoint(GetScene(), m_closeSound, GetObject().Position());
    // The clip matches the side the door opened from, not the side just left: entered by B (state
    // 2) and left through A, it plays m_close_B_Name.
    PlayClip(m_openState == 2 ? m_close_B_Name : m_close_A_Name);
    m_openState = 0;
}

void AutomaticDoor::Unlock() {
    PlayClipAtPoint(GetScene(), m_unlockSound, GetObject().Position());
    StartSequence(UnlockSequence());
}

Sequence AutomaticDoor::UnlockSequence() {
    co_await WaitSeconds(1.0);
    // Cleared before the triggers come on, because ActorEnterOnTrigger drops entries while
    // m_locked is set.
    m_locked = false;
    m_jamned = false;
    // Applies only if the volumes are about to come on. Had they been on already, the next step
    // would report real entries, and these would be ignored.
    if (m_triggersParent && !m_triggersParent->ActiveInHierarchy() && !m_unlockOpensForThoseInside) {
        // Whoever used the key is standing at the door: it opens on the next entry, not now.
        for (DoorTrigger* t : {m_triggerA, m_triggerB})
            if (t) t->IgnoreThoseInside();
    }
    // Must come after IgnoreThoseInside, which notes the physics step count just before the
    // switch-on.
    if (m_triggersParent) m_triggersParent->SetActive(true);
    UpdateNavDoor();
}

void AutomaticDoor::SetPower() {
    m_needPower = false;
    if (m_triggersParent) m_triggersParent->SetActive(true);
    UpdateNavDoor();
}

void AutomaticDoor::UpdateNavDoor() {
    if (NavDoor* nav = GetComponent<NavDoor>()) nav->SetPassable(PassableForEnemies());
}

} // namespace dr
