/*
 * Plays the visual and audible steps of handling a paper. ShowPaper moves its visible parts to
 * another layer and starts the show clip; ReadPaper starts the read clip, hands the paper to the
 * scene's examine view and plays one of its read sounds. The clip player is found once in
 * OnCreate, and without it both steps still do the rest of their work.
 */
#include "game/items/PicturePaper.h"

#include "engine/anim/ClipPlayer.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioClipField.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/data/FieldCodec.h" // AssetName
#include "game/items/PaperExamineView.h"

namespace dr {

DR_REGISTER(PicturePaper, c) {
    c.Field("m_pictureEffectType", &PicturePaper::m_pictureEffectType);
    c.Field("pictureLayer", &PicturePaper::pictureLayer);
    c.Field("m_idleAnimationName", &PicturePaper::m_idleAnimationName);
    c.Field("m_showAnimationName", &PicturePaper::m_showAnimationName);
    c.Field("m_readAnimationName", &PicturePaper::m_readAnimationName);
    c.Field("m_pickupSound", &PicturePaper::m_pickupSound);
    c.Field("m_readSound", &PicturePaper::m_readSound);
    c.Field("m_pictureIconUI", &PicturePaper::m_pictureIconUI, AssetName{AssetKind::Sprite, true});
    c.Field("m_pictureImage", &PicturePaper::m_pictureImage, AssetName{AssetKind::Sprite, true});
    c.Field("m_pictureNote", &PicturePaper::m_pictureNote);
}

void PicturePaper::OnCreate() { m_animation = GetComponent<ClipPlayer>(); }

void PicturePaper::ShowPaper() {
    // Only the picture's own parts move to the examine view's layer; the holder and anything
    // deeper keep theirs.
    if (Object* holder = GetObject().Child(0))
        for (auto& part : holder->Children()) part->SetLayer(pictureLayer);
    if (m_animation) m_animation->Play(m_showAnimationName);
}

void PicturePaper::ReadPaper() {
    // The clip and the view come before the sound check below, so a paper without sounds still
    // shows its photograph and note.
    if (m_animation) m_animation->Play(m_readAnimationName);
    if (PaperExamineView* view = GetScene().FindFirst<PaperExamineView>()) view->Show(*this);
    // A paper without read sounds is read in silence rather than drawing from nothing.
    if (m_readSound.empty()) return;
    // With 3 sounds the index is 0, 1 or 2. The draw uses the same random source as the item
    // spawner, so it advances that sequence.
    const int index = GetRandom().Range(0, static_cast<int>(m_readSound.size()));
    PlayClipAtPoint(GetScene(), m_readSound[static_cast<size_t>(index)], GetObject().Position());
}

} // namespace dr
