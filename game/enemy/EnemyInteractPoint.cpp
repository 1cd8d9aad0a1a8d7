/*
 * Runs an enemy's scripted action at a point, from its start through a middle event to its end or
 * a break. EnemyStartAction takes over the enemy held in m_enemyAI and starts two timed sequences,
 * which call MiddleEvent and EndAction; BreakAction cancels them and hands the enemy back early.
 * Both ways out go through ReleaseEnemy, and the enemy is looked up again through the Ref at each
 * stage, so each stage copes with it being gone.
 */
#include "game/enemy/EnemyInteractPoint.h"

#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/nav/NavComponents.h"
#include "engine/physics/PhysicsComponents.h"
#include "game/enemy/Enemy.h"

namespace dr {

DR_REGISTER(EnemyInteractPoint, c) {
    c.Field("m_enemyHandItemId", &EnemyInteractPoint::m_enemyHandItemId);
    c.Field("m_enemyAnimatorActionId", &EnemyInteractPoint::m_enemyAnimatorActionId);
    c.Field("m_enemyStartActionPoint", &EnemyInteractPoint::m_enemyStartActionPoint);
    c.Field("m_usingOnceTime", &EnemyInteractPoint::m_usingOnceTime);
    c.Field("m_used", &EnemyInteractPoint::m_used);
    c.Field("m_alreadyUsed", &EnemyInteractPoint::m_alreadyUsed);
    c.Field("m_useIfSearch", &EnemyInteractPoint::m_useIfSearch);
    c.Field("m_waitTimeToEndEvent", &EnemyInteractPoint::m_waitTimeToEndEvent);
    c.Field("m_waitTimeToMidleEvent", &EnemyInteractPoint::m_waitTimeToMidleEvent);
    c.Field("EnemyStartEvent", &EnemyInteractPoint::EnemyStartEvent);
    c.Field("EnemyMidleEvent", &EnemyInteractPoint::EnemyMidleEvent);
    c.Field("EnemyEndEvent", &EnemyInteractPoint::EnemyEndEvent);
    c.ContentCheck(&EnemyInteractPoint::CheckContent);
}

namespace {
const std::string kActionId = "ActionId";
} // namespace

// Gathers the missing basics into one message and returns it before looking at the index, so a bad
// m_enemyHandItemId is reported only once the rest is in place. An empty string means the content
// is accepted.
std::string EnemyInteractPoint::CheckContent(const EnemyInteractPoint& point) {
    const Object& o = point.GetObject();
    std::string missing;
    auto need = [&missing](bool ok, const std::string& what) {
        if (ok) return;
        if (!missing.empty()) missing += ", ";
        missing += what;
    };
    need(point.m_enemyStartActionPoint != nullptr, "m_enemyStartActionPoint (where the enemy stands)");
    // The enemies' sweep finds a point only by what it hits: this object, tagged and solid.
    need(o.CompareTag("Interact"), "the tag \"Interact\" on its object");
    bool solid = false;
    for (const ColliderComponent* c : o.GetComponents<ColliderComponent>()) solid |= !c->IsTrigger();
    need(solid, "a collider that is not a trigger on its object");
    if (!missing.empty()) return "needs " + missing;

    const int id = point.m_enemyHandItemId;
    if (id < -1)
        return "m_enemyHandItemId is " + std::to_string(id) +
               "; it is -1 (no prop) or an index into the enemies' m_enemyHandsObjects";
    // Inactive enemies count too. The cast to size_t relies on id being zero or more here: -1
    // would turn into a huge index and fail for each enemy.
    if (id >= 0)
        for (const Enemy* e : point.GetScene().FindAllIncludingInactive<Enemy>())
            if (e->m_useEnemyInteractPoints && static_cast<size_t>(id) >= e->m_enemyHandsObjects.size())
                return "m_enemyHandItemId " + std::to_string(id) + " is out of range for the enemy '" +
                       e->GetObject().Path() + "', which has " + std::to_string(e->m_enemyHandsObjects.size()) +
                       " m_enemyHandsObjects";
    return "";
}

// Does nothing without an enemy. The agent is switched off before the object is placed at the
// start point, and m_used is set before EnemyStartEvent, so its handlers already read the point as
// used, while IsActionRunning turns true only after them.
void EnemyInteractPoint::EnemyStartAction() {
    Enemy* enemy = m_enemyAI.Get();
    if (!enemy) return;
    enemy->ActionStarted(*this);
    if (enemy->agent) enemy->agent->SetEnabled(false);
    if (enemy->animator) enemy->animator->SetInteger(kActionId, m_enemyAnimatorActionId);
    m_used = true;
    EnemyStartEvent.Invoke();
    if (m_enemyStartActionPoint)
        enemy->GetObject().SetPositionAndRotation(m_enemyStartActionPoint->Position(),
                                                  m_enemyStartActionPoint->Rotation());
    m_running = true;
    StartSequence(MiddleEventSequence());
    StartSequence(EndEventSequence());
}

Sequence EnemyInteractPoint::MiddleEventSequence() {
    co_await WaitSeconds(m_waitTimeToMidleEvent);
    MiddleEvent();
}

Sequence EnemyInteractPoint::EndEventSequence() {
    co_await WaitSeconds(m_waitTimeToEndEvent);
    EndAction();
}

Object* EnemyInteractPoint::HandObject(Enemy& enemy) {
    if (m_enemyHandItemId == -1) return nullptr;
    const auto& hands = enemy.m_enemyHandsObjects;
    // Tested left to right, so the element is read only once the index is known to be in range.
    if (m_enemyHandItemId < 0 || static_cast<size_t>(m_enemyHandItemId) >= hands.size() ||
        !hands[m_enemyHandItemId]) {
        // The middle, the end and a break each ask for the prop, so without this flag one bad
        // index would be logged several times per action.
        if (!m_badIndexLogged) {
            m_badIndexLogged = true;
            Log::Error("EnemyInteractPoint: '" + GetObject().Path() + "' shows hand object " +
                       std::to_string(m_enemyHandItemId) + ", and the enemy '" + enemy.GetObject().Path() +
                       "' has " + std::to_string(hands.size()) + "; the action runs without a prop");
        }
        return nullptr;
    }
    return hands[m_enemyHandItemId];
}

// EnemyMidleEvent fires even when the enemy is gone or there is no prop to show.
void EnemyInteractPoint::MiddleEvent() {
    if (Enemy* enemy = m_enemyAI.Get())
        if (Object* prop = HandObject(*enemy)) prop->SetActive(true);
    EnemyMidleEvent.Invoke();
}

void EnemyInteractPoint::ReleaseEnemy(Enemy& enemy) { enemy.ActionOver(); }

// The enemy is released before EnemyEndEvent, so handlers find it already free, while m_used still
// reads true for them and is cleared only afterwards.
void EnemyInteractPoint::EndAction() {
    m_running = false;
    if (Enemy* enemy = m_enemyAI.Get()) {
        if (Object* prop = HandObject(*enemy)) prop->SetActive(false);
        ReleaseEnemy(*enemy);
    }
    EnemyEndEvent.Invoke();
    if (!m_usingOnceTime) m_used = false;
}

void EnemyInteractPoint::BreakAction() {
    // Cancelled first, so that neither wait can show the prop or fire an event after the enemy has
    // been let go.
    StopAllSequences();
    m_running = false;
    if (Enemy* enemy = m_enemyAI.Get()) {
        if (Object* prop = HandObject(*enemy)) prop->SetActive(false);
        ReleaseEnemy(*enemy);
    }
    if (!m_usingOnceTime) m_used = false;
}

} // namespace dr
