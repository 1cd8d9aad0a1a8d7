#pragma once
// A locker or wardrobe the player can hide in. "Interact" on it (the reticle says "Hide") puts
// the player inside: held still at the inside point, facing out through the door, the eyes at the
// door's slits (m_eyeDepth), free to turn the head a little (m_lookLimit) but not to walk; the HUD shows the view through the door's
// slits (HidingView) and the reticle says "Get out". "Interact" again (or a tap on the world on a
// touch build) steps the player out in front of it. A player who ran in breathes loud.
//
// The enemies: one that had the player in sight at the moment of going in, or was chasing them,
// knows where they are: it keeps chasing, to the front of the hiding place, and its catch there
// pulls the player out (Enemy::CatchAndKill, PullOut). Every other enemy cannot see a hidden
// player at all; it may search the room and walk past.
//
// Where it stands: with m_prop set, on the prop of that name in the level's plan (a "Locker"
// line): on creation its object takes the prop's pose. The scene gives its object the tag
// "Interact" and a collider a little proud of the prop's (the door's face), so the interaction
// ray meets it before the prop. With m_prop empty it stands where the scene put it. A named prop
// the level's plan does not have is refused at load.
//
// A scene without hiding places is the game as it always was: no one is ever hidden.
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"

namespace dr {

class PlayerController;
class Enemy;

class HidingPlace : public Component {
public:
    // After the level (which makes the props) and before those that look for the player.
    static constexpr int kExecutionOrder = -500;

    std::string m_prop;          // the plan's prop this is ("se_locker_1"); empty: the own object
    float m_insideDepth = 0.f;   // units in front of the origin (the floor's middle) where the hidden player stands
    float m_exitDistance = 0.85f; // units in front of the origin where the player steps out
    // Units in front of the origin where the hidden player's eyes are: just outside the door's
    // face, where its slits are (the camera moves there; the player stays inside).
    float m_eyeDepth = 0.36f;
    float m_lookLimit = 30.f;    // degrees the hidden player may turn either side of the front
    AudioClipPtr m_breathSound;  // played on going in out of breath
    float m_breathVolume = 1.f;
    // Out of breath: running at the moment of going in, or stamina below this share of its top.
    float m_outOfBreathStamina = 0.7f;
    // Loudness (a run's is 1) of that breathing as a noise the enemies may hear (Hearing.h); 0: none.
    float m_breathNoise = 0.f;

    // Puts the player inside; false (and nothing changes) when someone is in already, the player
    // is hidden elsewhere, or cannot act (locked, dying).
    bool Enter(PlayerController& player);
    // Steps the player out in front; nothing when no one is inside.
    void Leave();
    // The catch: lets the player go where they are, for the enemy to pull out.
    void PullOut();

    bool Occupied() const { return m_player.Get() != nullptr; }
    // The enemy saw the player go in (had them in sight or was chasing them then).
    bool SeenGoingIn(const Enemy& enemy) const;
    // The player came in out of breath (the loud breathing played).
    bool RanIn() const { return m_ranIn; }
    Vec3 InsidePoint() const;
    Vec3 ExitPoint() const;
    // The way out of it, the front (level).
    Vec3 Front() const;

    static std::string CheckContent(const HidingPlace& place);

    void OnCreate() override;
    void OnFrame() override;
    void OnDisable() override;

private:
    void Release();

    Ref<PlayerController> m_player; // the player inside (weak: the scene may take it first)
    std::vector<Ref<Enemy>> m_seenBy;
    bool m_ranIn = false;
    float m_holdHeight = 0.f; // the player's own height above the floor as they went in
    Vec3 m_cameraRest{0.f};   // the camera's own place before it moved to the slits
};

} // namespace dr
