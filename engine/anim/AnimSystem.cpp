/*
 * Holds the scene's animators and players in two lists without duplicates. Each OnLate() drops the
 * dead entries, then evaluates animators and advances players.
 */
#include "engine/anim/AnimSystem.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/anim/ClipPlayer.h"
#include "engine/core/EngineServices.h"

namespace dr {

void AnimSystem::Add(ClipPlayer* player) {
    if (std::find(m_players.begin(), m_players.end(), player) == m_players.end()) m_players.emplace_back(player);
}

void AnimSystem::Add(Animator* animator) {
    if (std::find(m_animators.begin(), m_animators.end(), animator) == m_animators.end())
        m_animators.emplace_back(animator);
}

void AnimSystem::OnLate() {
    std::erase_if(m_animators, [](const Ref<Animator>& r) { return !r; });
    std::erase_if(m_players, [](const Ref<ClipPlayer>& r) { return !r; });
    const Time& time = m_scene.Services().GetTime();
    // Index loops over copies: an event may create or destroy players.
    auto animators = m_animators;
    for (auto& r : animators)
        if (Animator* a = r.Get(); a && a->IsLive()) a->Evaluate();
    // Copied only now, so a player added while the animators ran still advances in this pass; one
    // added during the loop below waits for the next.
    auto players = m_players;
    for (auto& r : players)
        if (ClipPlayer* p = r.Get(); p && p->IsLive()) p->Advance(p->useUnscaledTime ? time.unscaledDeltaTime : time.deltaTime);
}

} // namespace dr
