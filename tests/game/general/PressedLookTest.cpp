// A menu button held down looks held: its face darkens and its label sinks while the finger is on
// it, and everything comes back when the press ends in any of the ways a press can end.
#include <gtest/gtest.h>

#include <string>

#include "engine/input/InputScript.h"
#include "engine/ui/Ui.h"
#include "game/general/PressedLook.h"
#include "tests/support/EngineFixture.h"

namespace dr::test {
namespace {

// The two colours differ in red, green and blue, so an exact comparison tells rest from held.
const Color kFace{0.2f, 0.4f, 0.2f, 1.f};
const Color kHeld{0.1f, 0.2f, 0.1f, 1.f};

// Builds the smallest button the look can work on: a frame image on the button, a face inside it
// and a label inside the face. Tests feed a pointer script through Play, run frames, and then read
// the face colour and label position.
class PressedLookTest : public EngineFixture {
protected:
    void SetUp() override {
        engine.SetScreenSize(1280, 720);
        Open([&](Scene& s) {
            button = s.CreateObject("Play");
            auto* rt = button->AddComponent<RectTransform>();
            rt->anchorMin = rt->anchorMax = {0.5f, 0.5f};
            rt->sizeDelta = {200.f, 100.f}; // 540..740 x 310..410
            button->AddComponent<Image>()->color = Color(0.6f, 0.5f, 0.4f, 1.f); // the frame
            clicker = button->AddComponent<Button>();
            Object* face = s.CreateObject("Face", button);
            auto* frt = face->AddComponent<RectTransform>();
            frt->anchorMin = {0.f, 0.f};
            frt->anchorMax = {1.f, 1.f};
            // Stretched over the button and 6 smaller each way, the face is 194 x 94 and leaves 3
            // of the frame showing on every side.
            frt->sizeDelta = {-6.f, -6.f};
            faceImage = face->AddComponent<Image>();
            faceImage->color = kFace;
            // The face covers the button's middle, where the scripts press, so it must not catch
            // the pointer itself.
            faceImage->raycastTarget = false;
            Object* label = s.CreateObject("Label", face);
            labelRect = label->AddComponent<RectTransform>();
            // A resting x of 4 shows that sinking changes only y, and that release restores the
            // old position rather than zero.
            labelRect->anchoredPosition = {4.f, 0.f};
            label->AddComponent<Text>()->text = "Play";
            look = button->AddComponent<PressedLook>();
            look->face = faceImage;
            look->pressedColor = kHeld;
            look->label = labelRect;
        });
    }
    // Each script line starts with the frame it happens in. A failed parse ends only this helper,
    // not the test that called it.
    void Play(const std::string& script) {
        InputScript s;
        std::string error;
        ASSERT_TRUE(InputScript::Parse(script, "t", s, error)) << error;
        engine.Router().SetScript(std::move(s));
    }
    bool LooksAtRest() const { return faceImage->color == kFace && labelRect->anchoredPosition == Vec2(4.f, 0.f); }

    Object* button = nullptr;
    Button* clicker = nullptr;
    Image* faceImage = nullptr;
    RectTransform* labelRect = nullptr;
    PressedLook* look = nullptr;
};

TEST_F(PressedLookTest, HeldItDarkensAndSinksAndReleasedItComesBack) {
    Play("2 down 640 360 1\n5 up 640 360 1\n");
    Frames(3); // frames 1..3: pressed in frame 2
    EXPECT_TRUE(look->Pressed());
    EXPECT_EQ(faceImage->color, kHeld);
    EXPECT_EQ(labelRect->anchoredPosition, Vec2(4.f, -3.f));
    // Runs frames 4 and 5, and the release comes in 5.
    Frames(2);
    EXPECT_FALSE(look->Pressed());
    EXPECT_TRUE(LooksAtRest());
}

TEST_F(PressedLookTest, DraggedOffTheButtonItNoLongerLooksHeld) {
    // The button spans x 540 to 740, so 700 is still on it and 1000 is off. The test ends after
    // frame 4, long before the release in frame 8, so leaving the button alone must end the look.
    Play("2 down 640 360 1\n3 move 700 360 1\n4 move 1000 360 1\n8 up 1000 360 1\n");
    Frames(3);
    EXPECT_TRUE(look->Pressed()) << "moved on the button, still held";
    Frames(1);
    EXPECT_FALSE(look->Pressed());
    EXPECT_TRUE(LooksAtRest()) << "off the button the release would not click";
}

TEST_F(PressedLookTest, AButtonPutAwayWhileHeldComesBackAtRest) {
    Play("2 down 640 360 1\n");
    Frames(2);
    ASSERT_TRUE(look->Pressed());
    // No frame runs before the next check, so switching the button off must itself restore the
    // look.
    button->SetActive(false); // its click closed its window
    EXPECT_TRUE(LooksAtRest());
    button->SetActive(true);
    // The script never lifts the finger, so the look must not return with the button.
    Frames(1);
    EXPECT_TRUE(LooksAtRest());
}

TEST_F(PressedLookTest, AButtonThatCannotBePressedDoesNotChange) {
    clicker->interactable = false;
    Play("2 down 640 360 1\n4 up 640 360 1\n");
    Frames(2);
    EXPECT_FALSE(look->Pressed());
    EXPECT_TRUE(LooksAtRest());
}

TEST_F(PressedLookTest, WithoutAFaceTheButtonsOwnImageDarkens) {
    // Both are cleared before the first frame runs. Without a label, nothing may move either.
    look->face = nullptr;
    look->label = nullptr;
    const Color frame = button->GetComponent<Image>()->color;
    Play("2 down 640 360 1\n4 up 640 360 1\n");
    Frames(2);
    EXPECT_EQ(button->GetComponent<Image>()->color, kHeld);
    Frames(2);
    EXPECT_EQ(button->GetComponent<Image>()->color, frame);
    EXPECT_EQ(labelRect->anchoredPosition, Vec2(4.f, 0.f));
}

} // namespace
} // namespace dr::test
