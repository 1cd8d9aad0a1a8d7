#pragma once
// A picture paper, the collectable of a run: the effect it carries, its clips and sounds, and the
// two visual steps of being taken (ShowPaper) and read (ReadPaper). Its visible parts are the
// children of its root's first child.
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

namespace dr {

class ClipPlayer;

enum class PictureEffectType {
    Null = 0,
    EnemyCall = 1,
    EnemyAlwaysSeePlayer = 2,
    UnlimitedStamina = 3,
    AddEyePills = 4,
    Random = 5,
    RandomBad = 6,
};

class PicturePaper : public Component {
public:
    PictureEffectType m_pictureEffectType = PictureEffectType::Null;
    int pictureLayer = 12;
    std::string m_idleAnimationName;
    std::string m_showAnimationName;
    std::string m_readAnimationName;
    AudioClipPtr m_pickupSound;
    std::vector<AudioClipPtr> m_readSound;
    std::string m_pictureIconUI; // sprite
    ClipPlayer* m_animation = nullptr;
    // What the player reads while the paper is held up: the photograph (a sprite) and its note,
    // shown by the level's PaperExamineView from ReadPaper on.
    std::string m_pictureImage;
    std::string m_pictureNote;

    void OnCreate() override;

    void ShowPaper();
    void ReadPaper();
};

} // namespace dr
