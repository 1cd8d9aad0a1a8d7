#pragma once
// The level's director: keeps a measure of the player's danger and bends the enemies' patrols so
// that a run never goes quiet for long and never turns into one chase after another.
//
// Each frame it looks at the awake enemies: one that chases or sees the player, or stands within
// m_dangerDistance of them, ends the calm; one that comes within m_nearMissDistance and goes
// away again without the catch is a near miss. The end of a chase and a near miss each start a
// relief of m_reliefSeconds.
//
// When an enemy picks its next patrol point (Enemy::Patrol) it asks the director first:
//   - during a relief: a point drawn from those farther than m_farDistance from the player;
//   - after a calm of CalmLimit() seconds: a point drawn from those between m_nearMin and
//     m_nearRadius of the player (the player's area, never their exact place; with none there,
//     the nearest point at least m_nearMin away), and the calm starts again;
//   - otherwise, or when no point qualifies: nothing, and the enemy draws as it always does.
// Each picture found shortens the calm by m_calmCutPerPicture of m_calmSeconds (never below
// m_calmFloorSeconds) and adds m_speedPerPicture units a second to every enemy's walk (and
// chase) speed, so the last pictures are the hardest.
//
// It does not wait for a patrol leg to end when the calm runs out: the nearest patrolling enemy
// draws its next point at once. A relief takes effect with the next point an enemy draws.
//
// A level without a director, or with one switched off, patrols exactly as before. The shipped
// levels carry one on their game controller's object.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/enemy/Enemy.h"

namespace dr {

class GameControll;
class PlayerController;

class Director : public Component, public PatrolDirector {
public:
    // After the enemies (their state this frame is what it measures).
    static constexpr int kExecutionOrder = 10;

    float m_calmSeconds = 35.f;       // seconds of calm before a patrol is drawn to the player's area
    float m_calmCutPerPicture = 0.1f; // share of m_calmSeconds each picture found takes off
    float m_calmFloorSeconds = 10.f;  // the calm never gets shorter than this
    float m_nearRadius = 9.f;         // units: the player's area
    float m_nearMin = 3.f;            // units: a near point is never closer than this
    float m_reliefSeconds = 20.f;     // seconds after a chase or a near miss of far patrols
    float m_farDistance = 14.f;       // units: a far point is farther than this
    float m_dangerDistance = 10.f;    // units: an enemy this close is no calm
    float m_nearMissDistance = 3.f;   // units: an enemy this close and gone again is a near miss
    float m_speedPerPicture = 0.f;    // units a second added to each enemy's speeds per picture found

    // What it measures (for the overlay, the tests and the trace).
    float Calm() const { return m_calm; }          // seconds since the last danger
    float Relief() const { return m_relief; }       // seconds of relief left (0: none)
    float Danger() const { return m_danger; }       // 0 (calm) .. 1 (a chase or the enemy at hand)
    int NearMisses() const { return m_nearMisses; }
    float CalmLimit() const;                        // the calm that draws a patrol near, now

    // The run has `found` pictures now (read from the game controller each frame): shortens the
    // calm and speeds the enemies up for those not noted before.
    void NotePicturesFound(int found);

    // PatrolDirector: the index (1 or more) of the patrol point `enemy` goes to next, or -1.
    int ChoosePatrolPoint(const Enemy& enemy, const std::vector<Object*>& points) override;

    void OnStart() override;
    void OnFrame() override;
    void OnDestroy() override;
    void OnDisable() override;
    void OnEnable() override;

    // Field checks at load: "" when the values make sense, else what is wrong.
    static std::string CheckFields(const Director& d);

private:
    void Attach(bool on);

    Ref<PlayerController> m_player;
    Ref<GameControll> m_game;
    std::vector<Ref<Enemy>> m_enemies;
    std::vector<bool> m_wasChasing;
    std::vector<bool> m_wasNear;
    float m_calm = 0.f;
    float m_relief = 0.f;
    float m_danger = 0.f;
    int m_nearMisses = 0;
    int m_picturesSeen = 0;
    bool m_pulled = false; // an enemy was told to draw its next point after the calm
};

} // namespace dr
