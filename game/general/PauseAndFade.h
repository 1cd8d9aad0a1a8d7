#pragma once
// Pause and the fade screen, one part of the game controller. Pausing sets the time scale to 0
// (every scaled wait and movement stands still, per-frame steps go on) and locks the player;
// resuming always frees the player, whatever else had locked it. A run that is over (caught or
// won: the player's lockedByDying) is never paused.
//
// Fades play clips of the fade screen: FadeMode::Out and In at once; FadeMode::Death holds the
// caught player's view m_killHoldTime seconds, plays the death clip (m_deathFadeAnimName, or
// fadeInAnimName when empty) and, when it has run its length, calls the game-over step.
#include <functional>
#include <string>

#include "engine/core/Sequence.h"
#include "game/general/RunModes.h"

namespace dr {

class ClipPlayer;
class Component;
class Object;
class PlayerController;

class PauseAndFade {
public:
    // The controller's fields, read as they are at each use.
    struct Content {
        PlayerController* const& player;
        Object* const& pausePanel;
        ClipPlayer* const& fadeScreen;
        const std::string& fadeOut;   // fadeOutAnimName
        const std::string& fadeIn;    // fadeInAnimName
        const std::string& deathFade; // m_deathFadeAnimName
        const float& killHold;        // m_killHoldTime, seconds
    };
    PauseAndFade(Component& owner, Content content, std::function<void()> gameOver)
        : m_owner(owner), m_content(content), m_gameOver(std::move(gameOver)) {}

    // PauseGame: pauses, or resumes when paused; refused once the run is over.
    void TogglePause();
    void Fade(FadeMode mode);

    bool Paused() const { return m_paused; }

private:
    Sequence DeathFadeSequence(float holdSeconds);
    Sequence GameOverSequence(std::string clip);

    Component& m_owner;
    Content m_content;
    std::function<void()> m_gameOver;
    bool m_paused = false;
};

} // namespace dr
