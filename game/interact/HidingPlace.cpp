/*
 * Keeps the player in a hiding place by holding their pose from frame to frame. Enter records the
 * player, the enemies watching, the height and the camera's rest place, and switches the character
 * motor off; OnFrame then pins the position and limits the turn. Leave and PullOut both go through
 * Release, which undoes the link and the camera, and then switch the motor on again. m_player
 * doubles as the occupied flag: while it is empty, OnFrame and both exits do nothing.
 */
#include "game/interact/HidingPlace.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioClipField.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/level/LevelGeometry.h"
#include "engine/physics/PhysicsComponents.h"
#include "game/enemy/Enemy.h"
#include "game/enemy/Hearing.h"
#include "game/player/PlayerController.h"

namespace dr {

DR_REGISTER(HidingPlace, c) {
    c.Field("m_prop", &HidingPlace::m_prop);
    c.Field("m_insideDepth", &HidingPlace::m_insideDepth);
    c.Field("m_exitDistance", &HidingPlace::m_exitDistance);
    c.Field("m_eyeDepth", &HidingPlace::m_eyeDepth);
    c.Field("m_lookLimit", &HidingPlace::m_lookLimit);
    c.Field("m_breathSound", &HidingPlace::m_breathSound);
    c.Field("m_breathVolume", &HidingPlace::m_breathVolume);
    c.Field("m_outOfBreathStamina", &HidingPlace::m_outOfBreathStamina);
    c.Field("m_breathNoise", &HidingPlace::m_breathNoise);
    c.Operation("Leave", &HidingPlace::Leave);
    c.ContentCheck(&HidingPlace::CheckContent);
}

namespace {
constexpr float kRunningSpeedMargin = 0.1f; // units per second above the walk that count as a run

// Prefers the plan assigned to the level and falls back to the built one only when the level is
// loaded, so a name can be checked before the level is built. Inactive levels are searched too,
// and the first plan with the prop wins.
const LevelProp* FindPlanProp(const Scene& scene, const std::string& name, const LevelGeometry** level = nullptr) {
    for (const LevelGeometry* g : scene.FindAllIncludingInactive<LevelGeometry>()) {
        const LevelPlan* plan = g->plan.plan ? g->plan.plan.get() : (g->IsLoaded() ? &g->Plan() : nullptr);
        if (!plan) continue;
        if (const LevelProp* p = plan->FindProp(name)) {
            if (level) *level = g;
            return p;
        }
    }
    return nullptr;
}

// The yaw (degrees about +Y) of a level direction.
float YawOf(const Vec3& d) { return glm::degrees(std::atan2(d.x, d.z)); }
} // namespace

std::string HidingPlace::CheckContent(const HidingPlace& place) {
    std::string missing;
    auto need = [&missing](bool ok, const std::string& what) {
        if (ok) return;
        if (!missing.empty()) missing += ", ";
        missing += what;
    };
    need(place.m_prop.empty() || FindPlanProp(place.GetScene(), place.m_prop) != nullptr,
         "the prop '" + place.m_prop + "' in the level's plan");
    need(place.m_exitDistance >= 0.f, "an m_exitDistance of 0 or more");
    // Keeps the camera's shift in Enter, m_eyeDepth - m_insideDepth, from going negative, which
    // would move the eyes back from the door.
    need(place.m_eyeDepth >= place.m_insideDepth, "an m_eyeDepth of m_insideDepth or more");
    need(place.m_lookLimit >= 0.f && place.m_lookLimit <= 180.f, "an m_lookLimit from 0 to 180");
    need(place.m_breathVolume >= 0.f && place.m_breathVolume <= 1.f, "an m_breathVolume from 0 to 1");
    need(place.m_outOfBreathStamina >= 0.f && place.m_outOfBreathStamina <= 1.f,
         "an m_outOfBreathStamina from 0 to 1");
    need(place.m_breathNoise >= 0.f, "an m_breathNoise of 0 or more");
    return missing.empty() ? std::string() : "needs " + missing;
}

void HidingPlace::OnCreate() {
    if (m_prop.empty()) return;
    const LevelGeometry* level = nullptr;
    const LevelProp* prop = FindPlanProp(GetScene(), m_prop, &level);
    if (!prop || !level) {
        Log::Error("HidingPlace: scene '" + GetScene().Name() + "', object '" + GetObject().Path() +
                   "' needs the prop '" + m_prop + "' in the level's plan");
        return;
    }
    // Where the level stood the prop (pushed against its wall by the model's bounds).
    for (const LevelPropObject& made : level->Props())
        if (made.prop && made.prop->name == m_prop && made.object) {
            GetObject().SetPositionAndRotation(made.object->Position(), made.object->Rotation());
            return;
        }
    // The plan has the prop but the level made no object for it, so the plan's own pose is used.
    GetObject().SetPositionAndRotation(prop->position, AngleAxis(prop->yaw, kUp));
}

// Flattened before normalizing, so a tilted object still gives a level direction and the distances
// along it stay horizontal.
Vec3 HidingPlace::Front() const {
    Vec3 f = GetObject().Forward();
    f.y = 0.f;
    return SafeNormalize(f);
}

// The height comes from m_holdHeight, which Enter sets, so the result fits the player only once
// they have gone in.
Vec3 HidingPlace::InsidePoint() const {
    Vec3 p = GetObject().Position() + Front() * m_insideDepth;
    p.y = GetObject().Position().y + m_holdHeight;
    return p;
}

Vec3 HidingPlace::ExitPoint() const {
    Vec3 p = GetObject().Position() + Front() * m_exitDistance;
    p.y = GetObject().Position().y + m_holdHeight;
    return p;
}

bool HidingPlace::SeenGoingIn(const Enemy& enemy) const {
    return std::any_of(m_seenBy.begin(), m_seenBy.end(), [&](const Ref<Enemy>& e) { return e.Get() == &enemy; });
}

bool HidingPlace::Enter(PlayerController& player) {
    // All refusals come before the first change, so a false return leaves the player and the place
    // as they were.
    if (m_player.Get() || player.HidingIn() || player.locked || player.lockedByDying) return false;
    // Who sees the player go in: asked before the player is hidden.
    m_seenBy.clear();
    for (Enemy* e : GetScene().FindAll<Enemy>())
        if (e->SeesPlayerNow()) m_seenBy.emplace_back(e);
    CharacterController* body = player.Controller();
    // Horizontal speed only, so falling does not count as running. It is read before the motor is
    // switched off below.
    const float speed = body ? glm::length(Vec3(body->Velocity().x, 0.f, body->Velocity().z)) : 0.f;
    // Either test is enough. With a walk of 3, a speed of 3.2 counts as a run; with a top stamina
    // of 100 and a share of 0.7, 60 left counts as out of breath and 80 does not.
    m_ranIn = speed > player.walkSpeed + kRunningSpeedMargin ||
              player.m_stamina < m_outOfBreathStamina * player.m_maxStamina;
    // Must be set before the first InsidePoint call below, which adds it to the place's own
    // height.
    m_holdHeight = player.GetObject().Position().y - GetObject().Position().y;
    m_player = &player;
    player.hidingIn = this;
    if (body) body->SetEnabled(false); // held, not walked: the motor would push out of the locker
    Object& p = player.GetObject();
    p.SetPositionAndRotation(InsidePoint(), AngleAxis(YawOf(Front()), kUp));
    if (Object* camera = player.cameraTransform) {
        m_cameraRest = camera->LocalPosition();
        // The body already stands m_insideDepth out, so the camera moves only the difference: 0.36
        // with the defaults. The rest place saved above is what Release puts back.
        camera->SetLocalPosition(m_cameraRest + Vec3(0.f, 0.f, m_eyeDepth - m_insideDepth));
    }
    if (m_ranIn) {
        if (m_breathSound) PlayClipAtPoint(GetScene(), m_breathSound, InsidePoint(), m_breathVolume);
        if (m_breathNoise > 0.f) MakeNoise(GetScene(), InsidePoint(), m_breathNoise);
    }
    return true;
}

// Clears m_player, so callers fetch the player first. It leaves the motor off, because Leave must
// move the body before switching it on. m_holdHeight is kept, as ExitPoint still needs it
// afterwards.
void HidingPlace::Release() {
    PlayerController* player = m_player.Get();
    m_player = nullptr;
    m_seenBy.clear();
    if (!player) return;
    // Only this place's own link is cleared; one to another place stays.
    if (player->hidingIn == this) player->hidingIn = nullptr;
    if (Object* camera = player->cameraTransform) camera->SetLocalPosition(m_cameraRest);
}

void HidingPlace::Leave() {
    PlayerController* player = m_player.Get();
    if (!player) return;
    Release();
    Object& p = player->GetObject();
    p.SetPosition(ExitPoint());
    if (CharacterController* body = player->Controller()) body->SetEnabled(true); // takes the new position
}

void HidingPlace::PullOut() {
    PlayerController* player = m_player.Get();
    if (!player) return;
    Release();
    // The catch moves the player from here on; the motor comes back where it lets go.
    if (CharacterController* body = player->Controller()) body->SetEnabled(true);
}

void HidingPlace::OnDisable() {
    // A hiding place taken away lets its player out in front of it.
    if (m_player.Get()) Leave();
}

void HidingPlace::OnFrame() {
    PlayerController* player = m_player.Get();
    if (!player) return;
    // Tested before the position is pinned; otherwise the hold would pull the player back inside
    // during the catch.
    if (player->lockedByDying) {
        PullOut();
        return;
    }
    // Held at the inside point, the head free to turn only so far from the front.
    Object& p = player->GetObject();
    p.SetPosition(InsidePoint());
    const float front = YawOf(Front());
    float yaw = YawOf(p.Forward());
    // Takes the short way round the circle: with the front at 170 and the player at -170, the raw
    // difference of -340 becomes 20, which is within a limit of 30.
    float off = std::remainder(yaw - front, 360.f);
    // Past the limit, the turn stops at the edge: front 170 and 40 off gives 200, the same heading
    // as -160. Within it the rotation is left untouched.
    if (std::abs(off) > m_lookLimit) p.SetRotation(AngleAxis(front + std::clamp(off, -m_lookLimit, m_lookLimit), kUp));
}

} // namespace dr
