#pragma once
// What a picture paper shows while it is held up to be read: its photograph large on the screen
// and its note beneath, over the examine view. Sits on an always-active object of the level's
// canvas; its panel is shown from the moment a paper is read (PicturePaper::ReadPaper) until
// that paper is gone (counted and destroyed) or taken out of play.
//
// m_hidePaper (off by default): while the view shows a paper, that paper's own 3D parts (its
// first child, the holder PicturePaper moves to its layer) are switched off, so the note and
// photograph lie over the dimmed scene rather than over the card held behind them; they come back
// when the view closes on a paper that is still there.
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
    bool m_hidePaper = false;

    void OnCreate() override;
    void OnFrame() override;

    void Show(PicturePaper& paper);
    void Hide();
    // The paper shown now, nullptr when none.
    PicturePaper* Shown() const { return m_paper.Get(); }

private:
    void ShowPaperParts(bool shown);
    Ref<PicturePaper> m_paper;
};

} // namespace dr
