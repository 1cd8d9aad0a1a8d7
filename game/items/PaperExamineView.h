#pragma once
// What a picture paper shows while it is held up to be read: its photograph large on the screen
// and its note beneath, over the examine view. Sits on an always-active object of the level's
// canvas; its panel is shown from the moment a paper is read (PicturePaper::ReadPaper) until
// that paper is gone (counted and destroyed) or taken out of play.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace dr {

class Image;
class Text;
class PicturePaper;

class PaperExamineView : public Component {
public:
    Object* m_panel = nullptr; // shown while a paper is read
    Image* m_image = nullptr;  // takes the paper's m_pictureImage
    Text* m_note = nullptr;    // takes the paper's m_pictureNote

    void OnCreate() override;
    void OnFrame() override;

    void Show(PicturePaper& paper);
    void Hide();
    // The paper shown now, nullptr when none.
    PicturePaper* Shown() const { return m_paper.Get(); }

private:
    Ref<PicturePaper> m_paper;
};

} // namespace dr
