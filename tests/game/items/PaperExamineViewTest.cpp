// The examined picture's photograph and note on the screen: shown from the reading on, gone with
// the paper.
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/Ui.h"
#include "game/items/PaperExamineView.h"
#include "game/items/PicturePaper.h"
#include "tests/support/EngineFixture.h"

namespace dr::test {
namespace {

class PaperExamineViewTest : public EngineFixture {
protected:
    // Both pointers belong to the scene opened in SetUp. A test that opens another scene has to
    // look its objects up again, as the last one does.
    PaperExamineView* view = nullptr;
    Object* panel = nullptr;

    // Two papers with art and one without, and the view with its panel, photo and note.
    void SetUp() override {
        // The texts are pasted into the json as they are, so they must not contain quotes or
        // backslashes.
        auto paper = [](const std::string& name, const std::string& image, const std::string& note) {
            return R"({"name": ")" + name + R"(", "components": [ {"class": "PicturePaper", "fields": {
                "m_pictureImage": ")" + image + R"(", "m_pictureNote": ")" + note + R"("}} ]})";
        };
        OpenJson(R"({"objects": [
            {"name": "View", "components": [ {"class": "PaperExamineView", "fields": {
                "m_panel": "View/Panel", "m_image": "View/Panel/Photo", "m_note": "View/Panel/Note"}} ],
             "children": [ {"name": "Panel", "children": [
                {"name": "Photo", "components": [ {"class": "RectTransform"}, {"class": "Image"} ]},
                {"name": "Note", "components": [ {"class": "RectTransform"}, {"class": "Text"} ]} ]} ]},
            )" + paper("A", "picture1", "The first note.") + "," + paper("B", "picture2", "The second note.") + "," +
                 paper("Blank", "", "") + "]}");
        view = scene().FindPath("View")->GetComponent<PaperExamineView>();
        panel = scene().FindPath("View/Panel");
        // The panel is written without being switched off; by the end of this frame the view has
        // hidden it.
        Frames(1);
    }
    // Looks the paper up by name on each call and expects to find it, so it must not be used for a
    // paper that has been destroyed.
    PicturePaper& Paper(const char* name) { return *scene().FindPath(name)->GetComponent<PicturePaper>(); }
    std::string Photo() { return scene().FindPath("View/Panel/Photo")->GetComponent<Image>()->sprite; }
    std::string Note() { return scene().FindPath("View/Panel/Note")->GetComponent<Text>()->text; }
};

TEST_F(PaperExamineViewTest, ShowsTheReadPaperUntilItIsCounted) {
    EXPECT_FALSE(panel->ActiveSelf()) << "hidden until a paper is read";
    Paper("A").ShowPaper();
    EXPECT_FALSE(panel->ActiveSelf()) << "taking the paper is not reading it";
    Paper("A").ReadPaper();
    // No frame is run between the reading and this check: the view opens within the call.
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_EQ(Photo(), "picture1");
    EXPECT_EQ(Note(), "The first note.");
    Frames(30);
    EXPECT_TRUE(panel->ActiveSelf()) << "held while the paper is";

    // The view must notice that its paper has gone and let go of it, so that Shown() does not keep
    // pointing at a destroyed component.
    scene().Destroy(scene().FindPath("A"));
    Frames(2);
    EXPECT_FALSE(panel->ActiveSelf());
    EXPECT_EQ(view->Shown(), nullptr);
}

TEST_F(PaperExamineViewTest, TheNextPaperReplacesTheLastAndAPaperPutAwayCloses) {
    Paper("A").ReadPaper();
    Paper("B").ReadPaper();
    EXPECT_EQ(Photo(), "picture2");
    EXPECT_EQ(Note(), "The second note.");
    EXPECT_EQ(view->Shown(), &Paper("B"));
    // A is no longer the paper shown. The view has to follow the current paper only, or the end of
    // an earlier one would close it.
    scene().Destroy(scene().FindPath("A"));
    Frames(2);
    EXPECT_TRUE(panel->ActiveSelf()) << "the first paper going does not close the second";

    // Here the paper still exists and is only switched off, which must close the view just as
    // destroying it does.
    scene().FindPath("B")->SetActive(false);
    Frames(1);
    EXPECT_FALSE(panel->ActiveSelf());
}

TEST_F(PaperExamineViewTest, APaperWithoutArtShowsNoEmptyFrame) {
    // Blank has neither a picture nor a note. One of the two is enough to open the view, as the
    // papers of the next test show.
    Paper("Blank").ReadPaper();
    EXPECT_FALSE(panel->ActiveSelf());
}

// m_hidePaper: off (the default) the card held behind the view stays drawn; on, the card's parts
// are switched off while its view shows and come back when the view moves to another paper or
// closes on one still in play.
TEST_F(PaperExamineViewTest, HidingThePaperWhileItIsReadIsTheDesignersChoice) {
    // Replaces the scene from SetUp. This view has no photo or note object set, so it must open
    // and close with a panel alone.
    OpenJson(R"({"objects": [
        {"name": "View", "components": [ {"class": "PaperExamineView", "fields": {"m_panel": "View/Panel"}} ],
         "children": [ {"name": "Panel"} ]},
        {"name": "A", "components": [ {"class": "PicturePaper", "fields": {"m_pictureImage": "picture1"}} ],
         "children": [ {"name": "Paper", "children": [ {"name": "Card"} ]} ]},
        {"name": "B", "components": [ {"class": "PicturePaper", "fields": {"m_pictureNote": "Note."}} ],
         "children": [ {"name": "Paper", "children": [ {"name": "Card"} ]} ]} ]})");
    Frames(1);
    auto* v = scene().FindPath("View")->GetComponent<PaperExamineView>();
    auto paper = [&](const char* name) { return scene().FindPath(name)->GetComponent<PicturePaper>(); };
    // Asks for the own switch of the "Paper" child, not of the root. That is why it can still be
    // true for B at the end, when B itself is inactive.
    auto cardShown = [&](const char* name) { return scene().FindPath(std::string(name) + "/Paper")->ActiveSelf(); };
    ASSERT_FALSE(v->m_hidePaper) << "off by default";
    paper("A")->ReadPaper();
    EXPECT_TRUE(cardShown("A")) << "by default the card stays behind the view";
    // Closes the view by hand, so that the next reading of A starts from a closed view with the
    // option on.
    v->Hide();

    v->m_hidePaper = true;
    paper("A")->ReadPaper();
    EXPECT_TRUE(scene().FindPath("View/Panel")->ActiveSelf());
    EXPECT_FALSE(cardShown("A"));
    // One call does both halves of the change: A's card is switched on again and B's is switched
    // off.
    paper("B")->ReadPaper();
    EXPECT_TRUE(cardShown("A")) << "the paper read before comes back";
    EXPECT_FALSE(cardShown("B"));
    // B is switched off but not destroyed, so its card still exists and has to be restored when
    // the view closes.
    scene().FindPath("B")->SetActive(false);
    Frames(1);
    EXPECT_FALSE(scene().FindPath("View/Panel")->ActiveSelf());
    EXPECT_TRUE(cardShown("B")) << "closing on a paper still in play gives its card back";
}

} // namespace
} // namespace dr::test
