/*
 * Drives the picture loop with one flag and two timed sequences. OnFrame starts a flight when
 * m_isPlaying is down and raises it; FlySequence waits out the flight and chooses the next
 * picture, and the flag drops at the wrap or when PauseSequence ends.
 */
#include "game/helpers/MainMenuCutscene.h"
#include "engine/core/Registry.h"

#include "engine/anim/ClipPlayer.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"

namespace dr {

DR_REGISTER(MainMenuCutscene, c) {
    c.Field("m_pictures", &MainMenuCutscene::m_pictures);
    c.Field("m_flyAnim", &MainMenuCutscene::m_flyAnim);
    c.Field("m_idleAnim", &MainMenuCutscene::m_idleAnim);
    c.Field("m_flyTime", &MainMenuCutscene::m_flyTime);
    c.Field("m_currentPicture", &MainMenuCutscene::m_currentPicture);
    c.Field("m_isPlaying", &MainMenuCutscene::m_isPlaying);
}

void MainMenuCutscene::OnFrame() {
    if (m_isPlaying) return;
    if (m_pictures.empty()) return; // nothing to fly; the scene gives at least one picture
    if (m_currentPicture < 0 || static_cast<size_t>(m_currentPicture) >= m_pictures.size()) m_currentPicture = 0;
    m_isPlaying = true;
    if (ClipPlayer* p = m_pictures[static_cast<size_t>(m_currentPicture)].Get()) p->Play(m_flyAnim);
    StartSequence(FlySequence());
}

Sequence MainMenuCutscene::FlySequence() {
    co_await WaitSeconds(m_flyTime);
    // With three pictures, index 2 is the last: it wraps to 0 and drops the flag without a pause.
    if (m_currentPicture == static_cast<int>(m_pictures.size()) - 1) {
        m_currentPicture = 0;
        m_isPlaying = false;
    } else {
        // The flag stays up through the pause, so OnFrame cannot start the next picture early.
        m_currentPicture += 1;
        StartSequence(PauseSequence(static_cast<float>(GetRandom().Range(1, 6))));
    }
}

Sequence MainMenuCutscene::PauseSequence(float time) {
    co_await WaitSeconds(time);
    m_isPlaying = false;
}

} // namespace dr
