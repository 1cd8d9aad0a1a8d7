#include "game/enemy/Hearing.h"

#include <algorithm>

#include "game/enemy/Enemy.h"

namespace dr {

void Hearing::Listen(Enemy* enemy) {
    if (std::find(m_listeners.begin(), m_listeners.end(), enemy) == m_listeners.end()) m_listeners.push_back(enemy);
}

void Hearing::StopListening(Enemy* enemy) {
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), enemy), m_listeners.end());
}

int Hearing::Noise(const Vec3& at, float loudness) {
    if (!(loudness > 0.f)) return 0;
    int heard = 0;
    // By index: hearing can make an enemy break off an action, which touches nothing here, but
    // a listener leaving during the loop must not invalidate it.
    for (size_t i = 0; i < m_listeners.size(); ++i) heard += m_listeners[i]->HearNoise(at, loudness) ? 1 : 0;
    return heard;
}

int MakeNoise(Scene& scene, const Vec3& at, float loudness) {
    Hearing* hearing = scene.FindSystem<Hearing>();
    return hearing ? hearing->Noise(at, loudness) : 0;
}

} // namespace dr
