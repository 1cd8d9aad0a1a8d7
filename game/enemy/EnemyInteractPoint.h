#pragma once
// A place where an enemy performs a scripted action: it walks to m_enemyStartActionPoint, stands
// there facing the start point's way, the animation-state parameter "ActionId" selects the
// action's animation, a prop may show in its hand (m_enemyHandItemId indexes the enemy's
// m_enemyHandsObjects), and designer events fire at the start, in the middle and at the end.
//
// Enemies find points themselves (Enemy.h): their upward sphere sweep must hit the point's own
// object, so that object is tagged "Interact" and carries a solid (not trigger) collider. A point
// is claimed at most once per scene load (m_alreadyUsed is never cleared); m_used reads true
// while the action runs, and stays true afterwards only with m_usingOnceTime.
//
// Timing: EnemyStartAction starts two independent waits, one to the middle event and one to the
// end; a break (the enemy sees the player or is summoned) cancels both and fires no event. The
// end does not cancel the middle wait, so a middle event set later than the end still fires
// (and the prop it shows stays out).
//
// Scene content it needs (refused at load otherwise, with one message naming the object):
// m_enemyStartActionPoint set, the tag and the solid collider above, and m_enemyHandItemId -1 or
// an index every enemy that uses interact points has a hand object for.
#include "engine/core/Component.h"
#include "engine/core/EventList.h"
#include "engine/core/Ref.h"

namespace dr {

class Enemy;

class EnemyInteractPoint : public Component {
public:
    Ref<Enemy> m_enemyAI;               // the enemy performing the action; set by it just before the start
    int m_enemyHandItemId = -1;         // index into the enemy's m_enemyHandsObjects; -1 no prop
    int m_enemyAnimatorActionId = 0;    // "ActionId" during the action (0 = no action)
    Object* m_enemyStartActionPoint = nullptr; // where the enemy stands and faces during the action
    bool m_usingOnceTime = false;       // m_used stays true after the action
    bool m_used = false;                // the action has started (see above)
    bool m_alreadyUsed = false;         // an enemy has claimed the point
    bool m_useIfSearch = false;         // true: only a searching enemy takes it; false: only a patrolling one
    float m_waitTimeToEndEvent = 0.f;   // seconds from the start to the end
    float m_waitTimeToMidleEvent = 0.f; // seconds from the start to the middle event
    EventList EnemyStartEvent;
    EventList EnemyMidleEvent;
    EventList EnemyEndEvent;

    // Begins the action of m_enemyAI (which the enemy set to itself, with its m_enemyUsingPoint).
    void EnemyStartAction();
    // Aborts a running action: no event fires, the prop is put away, the enemy patrols again.
    void BreakAction();

    // The middle and end waits are pending.
    bool IsActionRunning() const { return m_running; }

    static std::string CheckContent(const EnemyInteractPoint& point);

    // The designer overlay (EnemyDebugDraw.cpp): the point has no reach of its own; an enemy
    // finds it when its sweep touches the point's collider, so that collider is drawn as it is,
    // with the start point and the way it faces.
    void OnDebugDraw(DebugDraw& dd) override;

private:
    void MiddleEvent();
    void EndAction();
    Sequence MiddleEventSequence();
    Sequence EndEventSequence();
    // The enemy's hand object for m_enemyHandItemId, nullptr for -1 or an index it has no
    // object for (logged once: content made at run time that the load check never saw).
    Object* HandObject(Enemy& enemy);
    // Gives the enemy back its agent, "ActionId" 0 and its patrol.
    void ReleaseEnemy(Enemy& enemy);

    bool m_running = false;
    bool m_badIndexLogged = false;
};

} // namespace dr
