#include "game/items/PaperExamineView.h"

#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/ui/Ui.h"
#include "game/items/PicturePaper.h"

namespace dr {

DR_REGISTER(PaperExamineView, c) {
    c.Field("m_panel", &PaperExamineView::m_panel);
    c.Field("m_image", &PaperExamineView::m_image);
    c.Field("m_note", &PaperExamineView::m_note);
    c.Field("m_hidePaper", &PaperExamineView::m_hidePaper);
}

void PaperExamineView::OnCreate() { Hide(); }

void PaperExamineView::OnFrame() {
    // The paper leaves the view when it is counted (destroyed) or switched off with its object.
    if (!m_paper) {
        if (m_paper.IsGone()) Hide();
        return;
    }
    if (!m_paper->GetObject().ActiveInHierarchy()) Hide();
}

void PaperExamineView::ShowPaperParts(bool shown) {
    if (!m_hidePaper || !m_paper) return;
    if (Object* holder = m_paper->GetObject().Child(0)) holder->SetActive(shown);
}

void PaperExamineView::Show(PicturePaper& paper) {
    if (m_paper.Get() != &paper) ShowPaperParts(true); // the paper read before comes back
    m_paper.Reset(&paper);
    if (m_image) m_image->sprite = paper.m_pictureImage;
    if (m_note) m_note->text = paper.m_pictureNote;
    // A paper without a photograph shows nothing rather than an empty frame.
    const bool shown = !paper.m_pictureImage.empty() || !paper.m_pictureNote.empty();
    if (m_panel) m_panel->SetActive(shown);
    ShowPaperParts(!shown);
}

void PaperExamineView::Hide() {
    ShowPaperParts(true);
    m_paper.Reset();
    if (m_panel) m_panel->SetActive(false);
}

} // namespace dr
