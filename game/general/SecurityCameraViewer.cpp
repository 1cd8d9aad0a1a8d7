/*
 * Swaps the picture between the player's own camera and the level's security cameras by switching
 * objects on and off. Toggle opens or closes the viewer, and Step moves the index m_current to
 * another camera. Both reach the camera through CurrentCamera, which looks the index up afresh, so
 * a camera that has gone shows up as null.
 */
#include "game/general/SecurityCameraViewer.h"

#include "engine/audio/Audio.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/Ui.h"
#include "game/interact/videcam/Videcam.h"
#include "game/player/PlayerController.h"

namespace dr {

namespace {
void Show(Object* o, bool on) {
    if (o) o->SetActive(on);
}
} // namespace

Videcam* SecurityCameraViewer::CurrentCamera() const {
    // Null covers both an index outside the list, such as 0 in an empty one, and an entry whose
    // camera is gone.
    if (m_current < 0 || size_t(m_current) >= m_content.cameras.size()) return nullptr;
    return m_content.cameras[size_t(m_current)].Get();
}

void SecurityCameraViewer::ShowName() {
    Videcam* cam = CurrentCamera();
    if (m_content.roomName && cam) m_content.roomName->text = "Camera " + cam->m_cameraRoonName;
}

void SecurityCameraViewer::Toggle() {
    PlayerController* player = m_content.player;
    Object* playerCamera = player ? player->cameraTransform : nullptr;
    // Closing is tested first because opening sets player->locked itself: with the lock test ahead
    // of it, the viewer could not be closed again.
    if (m_open) {
        if (player) PlayClipAtPoint(m_owner.GetScene(), m_content.offSound, player->GetObject().Position());
        Show(m_content.hud, true);
        Show(m_content.panel, false);
        m_open = false;
        if (player) player->locked = false;
        Show(playerCamera, true);
        if (Videcam* cam = CurrentCamera()) Show(cam->m_camera, false);
        return;
    }
    const auto& cameras = m_content.cameras;
    if (cameras.empty() || (player && player->locked)) return;
    // The first camera still in the level; with every one of them gone there is nothing to show.
    int first = -1;
    for (size_t i = 0; i < cameras.size() && first < 0; ++i)
        if (cameras[i]) first = int(i);
    if (first < 0) return;
    Show(m_content.hud, false);
    Show(m_content.panel, true);
    // The loop has just found this entry alive, so the camera fetched below needs no null check.
    m_current = first;
    m_open = true;
    if (player) player->locked = true;
    Show(playerCamera, false);
    Videcam* cam = CurrentCamera();
    Show(cam->m_camera, true);
    PlayClipAtPoint(m_owner.GetScene(), m_content.onSound, cam->GetObject().Position());
    ShowName();
}

void SecurityCameraViewer::Step(int step) {
    const int count = int(m_content.cameras.size());
    if (count >= 2) {
        // The old camera goes off before the index moves, since CurrentCamera answers for the new
        // index afterwards.
        if (Videcam* cam = CurrentCamera()) Show(cam->m_camera, false);
        // Wraps at both ends; a camera destroyed meanwhile is stepped over in the same direction.
        for (int tries = 0; tries < count; ++tries) {
            // With three cameras, a step of 1 from index 2 gives 0, and a step of -1 from 0 gives
            // 2.
            if (step > 0)
                m_current = m_current + 1 >= count ? 0 : m_current + 1;
            else
                m_current = m_current <= 0 ? count - 1 : m_current - 1;
            if (CurrentCamera()) break;
        }
        // After count tries the index is back where it began, so a lone remaining camera, switched
        // off above, is shown again. With none left, nothing is shown and no sound plays.
        if (Videcam* cam = CurrentCamera()) {
            Show(cam->m_camera, true);
            ShowName();
        }
    }
    if (Videcam* cam = CurrentCamera())
        PlayClipAtPoint(m_owner.GetScene(), m_content.changeSound, cam->GetObject().Position());
}

} // namespace dr
