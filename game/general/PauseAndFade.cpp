/*
 * Switches the pause and plays the fade clips, with the death fade as a chain of two sequences on
 * the owner: the first holds and starts the clip, the second waits out its length and calls the
 * game-over step. Stopping the owner's sequences midway therefore also stops the game-over call.
 */
#include "game/general/PauseAndFade.h"

#include "engine/Engine.h"
#include "engine/anim/ClipPlayer.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/player/PlayerController.h"

namespace dr {

void PauseAndFade::TogglePause() {
    Time& time = m_owner.GetEngine().GetTime();
    PlayerController* player = m_content.player;
    Object* panel = m_content.pausePanel;
    // Tested before lockedByDying, so a pause already in force can still be lifted.
    if (m_paused) {
        m_paused = false;
        if (panel) panel->SetActive(false);
        time.timeScale = 1.f;
        if (player) player->locked = false;
    } else if (player && player->lockedByDying) {
        // The run is over (caught or won): no pause.
    } else {
        m_paused = true;
        if (panel) panel->SetActive(true);
        time.timeScale = 0.f;
        if (player) player->locked = true;
    }
}

void PauseAndFade::Fade(FadeMode mode) {
    ClipPlayer* screen = m_content.fadeScreen;
    switch (mode) {
    case FadeMode::Out:
        if (screen) screen->Play(m_content.fadeOut);
        break;
    case FadeMode::In:
        if (screen) screen->Play(m_content.fadeIn);
        break;
    case FadeMode::Death: m_owner.StartSequence(DeathFadeSequence(m_content.killHold)); break;
    }
}

Sequence PauseAndFade::DeathFadeSequence(float holdSeconds) {
    co_await WaitSeconds(holdSeconds);
    const std::string& clip = m_content.deathFade.empty() ? m_content.fadeIn : m_content.deathFade;
    if (m_content.fadeScreen) m_content.fadeScreen->Play(clip);
    m_owner.StartSequence(GameOverSequence(clip));
}

// Takes the name by value: the coroutine still needs it after the caller's reference may have
// gone.
Sequence PauseAndFade::GameOverSequence(std::string clip) {
    // Without a fade screen the wait is 0, and the game-over step still comes.
    co_await WaitSeconds(m_content.fadeScreen ? m_content.fadeScreen->Length(clip) : 0.f);
    if (m_gameOver) m_gameOver();
}

} // namespace dr
