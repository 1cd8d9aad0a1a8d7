/*
 * Switches a group of clip players and a sound between idle and reaction as enemies enter and
 * leave a trigger. The contact callbacks only record presence in m_enemyInside; OnFrame compares
 * it with m_reacting and acts only when the two differ, so repeated stay events do not restart the
 * animation or the sound.
 */
#include "game/enemy/EnemyReactionTrigger.h"

#include <algorithm>

#include "engine/anim/ClipPlayer.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioClipField.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/physics/PhysicsComponents.h"

namespace dr {

DR_REGISTER(EnemyReactionTrigger, c) {
    c.Field("m_reactor", &EnemyReactionTrigger::m_reactor);
    c.Field("m_idleAnimationName", &EnemyReactionTrigger::m_idleAnimationName);
    c.Field("m_reactionAnimationName", &EnemyReactionTrigger::m_reactionAnimationName);
    c.Field("m_reactionSound", &EnemyReactionTrigger::m_reactionSound);
    c.Field("m_AS", &EnemyReactionTrigger::m_AS);
    c.Field("m_animationFade", &EnemyReactionTrigger::m_animationFade);
    c.ContentCheck(&EnemyReactionTrigger::CheckContent);
}

namespace {
bool IsEnemy(const Contact& contact) { return contact.other && contact.other->CompareTag("Enemy"); }
} // namespace

// Lists each missing item in one message, naming reactors by index and path. An empty reactor slot
// is reported and then skipped, since its clips cannot be looked at.
std::string EnemyReactionTrigger::CheckContent(const EnemyReactionTrigger& trigger) {
    const Object& o = trigger.GetObject();
    std::string missing;
    auto need = [&missing](bool ok, const std::string& what) {
        if (ok) return;
        if (!missing.empty()) missing += ", ";
        missing += what;
    };
    bool volume = false;
    for (const ColliderComponent* c : o.GetComponents<ColliderComponent>()) volume |= c->IsTrigger();
    need(volume, "a trigger collider on its object");
    need(trigger.m_AS != nullptr, "m_AS");
    for (size_t i = 0; i < trigger.m_reactor.size(); ++i) {
        const ClipPlayer* reactor = trigger.m_reactor[i];
        const std::string at = "m_reactor[" + std::to_string(i) + "]";
        need(reactor != nullptr, at);
        if (!reactor) continue;
        // The clips a scene file names are read with it; a path set by code is checked when played.
        auto has = [reactor](const std::string& n) {
            // An entry whose clip is not loaded counts as a match for whatever name is asked,
            // because its real name is not known here. One such entry is enough to pass both name
            // checks.
            return std::any_of(reactor->clips.begin(), reactor->clips.end(),
                               [&n](const ClipAsset& a) { return !a.clip || a.clip->name == n; });
        };
        need(has(trigger.m_reactionAnimationName),
             "a clip named '" + trigger.m_reactionAnimationName + "' (m_reactionAnimationName) on " + at + " '" +
                 reactor->GetObject().Path() + "'");
        need(has(trigger.m_idleAnimationName), "a clip named '" + trigger.m_idleAnimationName +
                                                   "' (m_idleAnimationName) on " + at + " '" +
                                                   reactor->GetObject().Path() + "'");
    }
    return missing.empty() ? std::string() : "needs " + missing;
}

void EnemyReactionTrigger::OnTriggerEnter(const Contact& contact) {
    if (IsEnemy(contact)) m_enemyInside = true;
}

// Restores the flag that another enemy's leaving has cleared. With two enemies inside, the first
// one leaving sets it to false; if the second one's stay event arrives before the next OnFrame,
// m_reacting is still 1 and the reaction carries on unbroken.
void EnemyReactionTrigger::OnTriggerStay(const Contact& contact) {
    if (IsEnemy(contact)) m_enemyInside = true;
}

void EnemyReactionTrigger::OnTriggerLeave(const Contact& contact) {
    if (IsEnemy(contact)) m_enemyInside = false;
}

void EnemyReactionTrigger::OnFrame() {
    if (m_enemyInside && m_reacting == 0) {
        m_reacting = 1;
        for (ClipPlayer* reactor : m_reactor)
            if (reactor) reactor->CrossFade(m_reactionAnimationName, m_animationFade);
        if (m_AS) {
            m_AS->SetClip(m_reactionSound);
            m_AS->Play();
        }
    } else if (!m_enemyInside && m_reacting == 1) {
        // Set once per change, so the idle cross-fade and the pause are not issued again on later
        // frames.
        m_reacting = 0;
        for (ClipPlayer* reactor : m_reactor)
            if (reactor) reactor->CrossFade(m_idleAnimationName, m_animationFade);
        if (m_AS) m_AS->Pause();
    }
}

} // namespace dr
