/*
 * Lets the player look through the nearest enemy's head camera at the price of one pill. Toggle is
 * the way in and out: it closes an open view or frees a locked player, and otherwise opens, while
 * Tick calls it when the time is used up. The pills, the enemies and the panels belong to the
 * controller and are reached through the references in m_content, so a pill spent here changes the
 * controller's own count.
 */
#include "game/general/EnemyEyesView.h"

#include "engine/anim/ClipPlayer.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "game/enemy/Enemy.h"
#include "game/player/PlayerController.h"

namespace dr {

namespace {
void Show(Object* o, bool on) {
    if (o) o->SetActive(on);
}
} // namespace

void EnemyEyesView::AddPills(int count) {
    m_content.pills += count;
    if (m_content.pillsAnimation) m_content.pillsAnimation->Play(m_content.addPillsClip);
}

int EnemyEyesView::NearestEnemyIndex() const {
    // Also the search limit: an enemy at this distance or farther is not chosen, and the result
    // stays 0.
    float bestDistance = 90000.f;
    int best = 0;
    PlayerController* player = m_content.player;
    if (!player) return best;
    const Vec3 from = player->GetObject().Position();
    for (size_t i = 0; i < m_content.enemies.size(); ++i) {
        const Enemy* e = m_content.enemies[i].Get();
        if (!e) continue; // a destroyed enemy cannot be watched
        const float d = glm::length(e->GetObject().Position() - from);
        if (d < bestDistance) {
            bestDistance = d;
            best = int(i);
        }
    }
    return best;
}

void EnemyEyesView::Close() {
    PlayerController* player = m_content.player;
    Show(m_content.hud, true);
    Show(m_content.panel, false);
    m_watchTime = 0.f;
    m_open = false;
    if (player) player->locked = false;
    Show(player ? player->cameraTransform : nullptr, true);
    // The watched enemy is not remembered, so the head cameras of all live enemies are switched
    // off.
    for (Enemy* e : Alive(m_content.enemies)) Show(e->m_enemyHeadCamera, false);
}

void EnemyEyesView::Toggle() {
    PlayerController* player = m_content.player;
    if (m_open || (player && player->locked)) {
        Close();
        return;
    }
    if (m_content.pills < 1) return;
    const size_t nearest = size_t(NearestEnemyIndex());
    // Index 0 is also the answer for an empty list, hence the bounds check before the lookup.
    Enemy* watched = nearest < m_content.enemies.size() ? m_content.enemies[nearest].Get() : nullptr;
    if (!watched || !watched->m_enemyHeadCamera) {
        // Opening would show no picture at all: a mode that names no enemy, or all of it gone.
        Log::Info("GameControll: no enemy to look through, the eye pill is kept");
        return;
    }
    m_content.pills -= 1;
    Show(m_content.hud, false);
    Show(m_content.panel, true);
    m_watchTime = 0.f;
    m_open = true;
    if (player) player->locked = true;
    Show(player ? player->cameraTransform : nullptr, false);
    Show(watched->m_enemyHeadCamera, true);
}

void EnemyEyesView::Tick(float deltaTime) {
    if (!m_open) return;
    // m_open is true here, so Toggle takes its closing branch and spends no pill.
    if (m_watchTime >= m_content.maxWatchTime)
        Toggle();
    else
        m_watchTime += deltaTime;
}

} // namespace dr
