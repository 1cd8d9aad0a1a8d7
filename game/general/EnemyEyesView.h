#pragma once
// The enemy-eyes view and the eye pills, one part of the game controller. Opening spends a pill
// and shows the nearest enemy's head camera for m_maxWatchTime seconds of game time; the view
// closes by itself when that is used up (the check comes before the time grows, so it closes in
// the first frame after the budget is reached, and a paused game does not spend it), or when
// toggled again, or whenever the player is locked for another reason (which frees the player).
// While it is open the player stands still, the HUD controls give way to the view's own and the
// player's camera is off.
#include <string>
#include <vector>

#include "engine/core/Ref.h"

namespace dr {

class ClipPlayer;
class Enemy;
class Object;
class PlayerController;

class EnemyEyesView {
public:
    // The controller's fields, read (the pills and the enemy list also written) as they are.
    struct Content {
        PlayerController* const& player;
        const std::vector<Ref<Enemy>>& enemies; // the run's enemies; gone ones are skipped
        int& pills;                             // m_eyesCount
        const float& maxWatchTime;              // seconds one opening lasts
        Object* const& hud;                     // gameControllPanel
        Object* const& panel;                   // enemyEyesControllPanel
        ClipPlayer* const& pillsAnimation;      // m_eyesPillsAnimationUI
        const std::string& addPillsClip;        // m_addEyesPillsAnimation
    };
    explicit EnemyEyesView(Content content) : m_content(content) {}

    // More pills (no upper limit); the counter's clip plays.
    void AddPills(int count);
    // SetEnemyEyes: closes the open view (or frees a player locked for another reason), else
    // opens it with a pill through the nearest enemy. A run with no live enemy to look through
    // keeps the pill.
    void Toggle();
    // The frame's watch time: closes a used-up view, else spends `deltaTime`.
    void Tick(float deltaTime);

    bool Open() const { return m_open; }
    float WatchTime() const { return m_watchTime; }
    // The position in the enemy list of the live enemy nearest the player: the first of equals,
    // 0 when none is nearer than 90000 units.
    int NearestEnemyIndex() const;

private:
    void Close();

    Content m_content;
    float m_watchTime = 0.f;
    bool m_open = false;
};

} // namespace dr
