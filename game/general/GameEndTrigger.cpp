#include "game/general/GameEndTrigger.h"

#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "game/general/GameControll.h"

namespace dr {

DR_REGISTER(GameEndTrigger, c) { (void)c; }

void GameEndTrigger::OnCreate() { m_gameControll = GetScene().FindFirst<GameControll>(); }

void GameEndTrigger::OnTriggerEnter(const Contact& contact) {
    if (!contact.other || !contact.other->CompareTag("Player") || !m_gameControll) return;
    // Exactly the number needed: a count beyond it (a designer's extra picture) still gets the tip.
    if (m_gameControll->m_currenPicturestCount == m_gameControll->m_needPicturesCount)
        m_gameControll->GameWin();
    else
        m_gameControll->ShowTip(-1, TipKind::NeedAllPictures);
}

} // namespace dr
