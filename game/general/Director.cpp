/*
 * Steers enemy patrols by how long the player has been left in peace. OnFrame turns the states and
 * distances of the awake enemies into two clocks, m_calm and m_relief, and ChoosePatrolPoint reads
 * those clocks when an enemy asks where to go. OnStart has to run first: it fills m_enemies and
 * the two history vectors, which share one index per enemy. Attach hands this object's pointer to
 * the enemies and takes it back when the director is disabled or destroyed.
 */
#include "game/general/Director.h"

#include <algorithm>

#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/nav/NavComponents.h"
#include "game/general/GameControll.h"
#include "game/player/PlayerController.h"

namespace dr {

namespace {
bool Awake(const Enemy& e) { return e.Enabled() && e.GetObject().ActiveInHierarchy(); }
} // namespace

DR_REGISTER(Director, c) {
    c.Field("m_calmSeconds", &Director::m_calmSeconds);
    c.Field("m_calmCutPerPicture", &Director::m_calmCutPerPicture);
    c.Field("m_calmFloorSeconds", &Director::m_calmFloorSeconds);
    c.Field("m_nearRadius", &Director::m_nearRadius);
    c.Field("m_nearMin", &Director::m_nearMin);
    c.Field("m_reliefSeconds", &Director::m_reliefSeconds);
    c.Field("m_farDistance", &Director::m_farDistance);
    c.Field("m_dangerDistance", &Director::m_dangerDistance);
    c.Field("m_nearMissDistance", &Director::m_nearMissDistance);
    c.Field("m_speedPerPicture", &Director::m_speedPerPicture);
    c.ContentCheck(&Director::CheckFields);
}

std::string Director::CheckFields(const Director& d) {
    // The tests are written as !(x > 0) rather than x <= 0 so that a NaN, which fails every
    // ordered comparison, is rejected too.
    if (!(d.m_calmSeconds > 0.f)) return "needs an m_calmSeconds above 0";
    if (!(d.m_calmCutPerPicture >= 0.f && d.m_calmCutPerPicture <= 1.f)) return "needs an m_calmCutPerPicture from 0 to 1";
    // A floor above m_calmSeconds would make CalmLimit start at the floor, and finding pictures
    // would then change nothing.
    if (!(d.m_calmFloorSeconds >= 0.f && d.m_calmFloorSeconds <= d.m_calmSeconds))
        return "needs an m_calmFloorSeconds from 0 to m_calmSeconds";
    if (!(d.m_nearMin >= 0.f && d.m_nearRadius > d.m_nearMin)) return "needs 0 <= m_nearMin < m_nearRadius";
    if (!(d.m_reliefSeconds >= 0.f)) return "needs an m_reliefSeconds of 0 or more";
    if (!(d.m_farDistance > 0.f)) return "needs an m_farDistance above 0";
    if (!(d.m_dangerDistance >= 0.f && d.m_nearMissDistance >= 0.f)) return "needs distances of 0 or more";
    if (!(d.m_speedPerPicture >= 0.f && d.m_speedPerPicture <= 2.f)) return "needs an m_speedPerPicture from 0 to 2";
    return "";
}

float Director::CalmLimit() const {
    // With the default fields each picture takes off 3.5 seconds: three pictures give 35 - 10.5 =
    // 24.5, and eight would give 7, which the floor lifts to 10.
    const float cut = m_calmSeconds * m_calmCutPerPicture * static_cast<float>(m_picturesSeen);
    return std::max(m_calmFloorSeconds, m_calmSeconds - cut);
}

void Director::OnStart() {
    m_player = GetScene().FindFirst<PlayerController>();
    m_game = GetScene().FindFirst<GameControll>();
    // Inactive ones too: the controller wakes the enemies of the chosen set after the intro.
    for (Enemy* e : GetScene().FindAllIncludingInactive<Enemy>()) m_enemies.emplace_back(e);
    // Sized once, beside a list that does not change afterwards. A destroyed enemy leaves an empty
    // Ref in its place, so index i keeps naming the same enemy in all three vectors.
    m_wasChasing.assign(m_enemies.size(), false);
    m_wasNear.assign(m_enemies.size(), false);
    Attach(true);
}

void Director::OnEnable() {
    if (!m_enemies.empty()) Attach(true);
}
void Director::OnDisable() { Attach(false); }
void Director::OnDestroy() { Attach(false); }

// Detaching clears only a pointer that is still this director's own, so an enemy since taken over
// by another director keeps that one, and detaching twice (disable, then destroy) changes nothing
// more.
void Director::Attach(bool on) {
    for (const Ref<Enemy>& ref : m_enemies)
        if (Enemy* e = ref.Get()) {
            if (on) e->patrolDirector = this;
            else if (e->patrolDirector == this) e->patrolDirector = nullptr;
        }
}

// Takes the running total, not an increase, so it can be called every frame: an unchanged or lower
// total does nothing, and a jump from 2 to 5 adds three shares of speed at once.
void Director::NotePicturesFound(int found) {
    if (found <= m_picturesSeen) return;
    const float add = m_speedPerPicture * static_cast<float>(found - m_picturesSeen);
    // Stored before the return below, because CalmLimit needs the count even when
    // m_speedPerPicture is 0.
    m_picturesSeen = found;
    if (add <= 0.f) return;
    for (const Ref<Enemy>& ref : m_enemies)
        if (Enemy* e = ref.Get()) {
            e->walkSpeed += add;
            // A chase speed of 0 stays 0; adding to it would turn it into a small positive speed.
            if (e->chaseSpeed > 0.f) e->chaseSpeed += add;
            if (e->agent) e->agent->speed += add; // the speed it goes at now, whichever it is
        }
}

void Director::OnFrame() {
    PlayerController* player = m_player.Get();
    if (!player) return;
    const float dt = GetTime().deltaTime;
    if (GameControll* game = m_game.Get()) NotePicturesFound(game->m_currenPicturestCount);
    const Vec3 at = player->GetObject().Position();
    bool danger = false;
    bool relief = false; // a chase ended or a near miss, this frame
    float level = 0.f;
    for (size_t i = 0; i < m_enemies.size(); ++i) {
        Enemy* e = m_enemies[i].Get();
        if (!e || !Awake(*e)) continue;
        const float d = glm::length(e->GetObject().Position() - at);
        const Enemy::BehaviourState state = e->State();
        const bool chasing = state == Enemy::BehaviourState::Chase || e->seePlayer;
        const bool caught = state == Enemy::BehaviourState::Kill;
        if (chasing || caught || d < m_dangerDistance) danger = true;
        // The closest or most aggressive enemy sets the level. With m_dangerDistance at 10, an
        // enemy 4 units away gives 0.6, one at 10 or beyond gives 0, and a chase gives 1 at any
        // distance. The test for 0 avoids dividing by it.
        level = std::max(level, chasing || caught ? 1.f : m_dangerDistance > 0.f ? std::clamp(1.f - d / m_dangerDistance, 0.f, 1.f) : 0.f);
        // A chase that ended without the catch, and an enemy that came close and went: relief.
        if (m_wasChasing[i] && !chasing && !caught) relief = true;
        const bool near = d < m_nearMissDistance;
        // Counted on the way out: with a distance of 3, going from 2.8 to 3.1 between two frames
        // is one near miss.
        if (m_wasNear[i] && !near && !caught) {
            ++m_nearMisses;
            relief = true;
        }
        // Written after the comparisons above, which need last frame's values.
        m_wasChasing[i] = chasing;
        m_wasNear[i] = near;
    }
    m_danger = level;
    m_calm = danger ? 0.f : m_calm + dt;
    // A new relief restarts the countdown at its full length; it does not add to what is left.
    if (relief) m_relief = m_reliefSeconds;
    else m_relief = std::max(0.f, m_relief - dt);
    // The pull does not wait for a patrol leg to end: after a calm the nearest patrolling enemy
    // draws its next point now. (A relief waits for the next point drawn.)
    if (m_relief <= 0.f && m_calm >= CalmLimit() && !m_pulled) {
        Enemy* nearest = nullptr;
        float best = 0.f;
        for (const Ref<Enemy>& ref : m_enemies) {
            Enemy* e = ref.Get();
            if (!e || !Awake(*e) || e->State() != Enemy::BehaviourState::Patrol) continue;
            const float d = glm::length(e->GetObject().Position() - at);
            if (!nearest || d < best) nearest = e, best = d;
        }
        // With no enemy on patrol m_pulled stays false, so the search is repeated next frame.
        if (nearest) {
            nearest->ResetPatrol();
            m_pulled = true; // until the enemy has drawn its point (ChoosePatrolPoint)
        }
    }
}

int Director::ChoosePatrolPoint(const Enemy&, const std::vector<Object*>& points) {
    PlayerController* player = m_player.Get();
    // Point 0 is skipped below, so a list of one has nothing to offer. Returning -1 leaves the
    // choice to the enemy.
    if (!player || points.size() < 2) return -1;
    const Vec3 at = player->GetObject().Position();
    std::vector<int> pick;
    auto gather = [&](auto fits) {
        for (size_t i = 1; i < points.size(); ++i) // the first point is never a patrol target
            if (points[i] && fits(glm::length(points[i]->Position() - at))) pick.push_back(static_cast<int>(i));
    };
    // Relief is tested first, so it wins over a calm that has also run out, and the calm is then
    // left uncounted-down for a later draw.
    if (m_relief > 0.f) {
        gather([this](float d) { return d > m_farDistance; });
    } else if (m_calm >= CalmLimit()) {
        gather([this](float d) { return d >= m_nearMin && d <= m_nearRadius; });
        // For example, with limits 3 and 9 and points at 2, 12 and 15 units, none is in the area;
        // 2 is too close, so the point at 12 is taken.
        if (pick.empty()) { // none in the area: the nearest point outside the exact place
            int nearest = -1;
            float best = 0.f;
            for (size_t i = 1; i < points.size(); ++i) {
                const float d = points[i] ? glm::length(points[i]->Position() - at) : 0.f;
                if (points[i] && d >= m_nearMin && (nearest < 0 || d < best)) nearest = static_cast<int>(i), best = d;
            }
            if (nearest > 0) pick.push_back(nearest);
        }
        if (!pick.empty()) m_calm = 0.f; // one enemy drawn near; the next calm starts now
        m_pulled = false;
    }
    if (pick.empty()) return -1;
    return pick[static_cast<size_t>(GetRandom().Range(0, static_cast<int>(pick.size())))];
}

} // namespace dr
