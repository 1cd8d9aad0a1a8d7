// The tip line's sentences as data (assets/text/tips.json) and the line itself: what a tip
// says, how long it stays, and the files a level refuses.
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/Ui.h"
#include "game/general/HudTips.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/TempAssets.h"

namespace dr::test {
namespace {

// A complete, valid tips text that bad rows are cut from or added to, so such a row holds a single
// fault. It must end in its closing brace, because the UnknownKind row drops the last character to
// append another member.
const std::string kSound = R"({"needItem": "You need a {item}", "doorJammed": "Door is jammed!",
  "needAllPictures": "I need to find all pictures before leave this place!", "usedItem": "Used a {item}",
  "noPower": "No Power!", "tookItem": "You take a {item}"})";

TEST(TipTextsTest, TheShippedFileSaysTheGamesSentences) {
    TipTexts t;
    std::string error;
    ASSERT_TRUE(TipTexts::Load(t, error)) << error;
    // The item replaces {item} in the sentence. A sentence without that placeholder ignores it, as
    // the jammed door does with "Key".
    EXPECT_EQ(t.Say(TipKind::NeedItem, "Key"), "You need a Key");
    EXPECT_EQ(t.Say(TipKind::DoorJammed, "Key"), "Door is jammed!");
    EXPECT_EQ(t.Say(TipKind::NeedAllPictures, ""), "I need to find all pictures before leave this place!");
    EXPECT_EQ(t.Say(TipKind::UsedItem, "Key"), "Used a Key");
    EXPECT_EQ(t.Say(TipKind::NoPower, ""), "No Power!");
    EXPECT_EQ(t.Say(TipKind::TookItem, "Eye pills"), "You take a Eye pills");
    EXPECT_EQ(t.Say(TipKind::Nothing, "Key"), "");
    EXPECT_EQ(t.Say(TipKind::NeedItem, ""), "You need a ") << "an item the catalogue does not name";
}

struct BadTips {
    const char* name;
    std::string text;
    const char* message; // what the refusal says, after "tips.json: "
};
// GoogleTest finds this by argument-dependent lookup, so a failing row prints its name and not the
// struct's bytes.
void PrintTo(const BadTips& c, std::ostream* os) { *os << c.name; }

// Cuts one member out of kSound, from its quoted key through the comma after its value, so the
// rest stays valid JSON. The value ends at the first comma or closing brace after the colon, so
// this works for "No Power!" but would stop inside a sentence that holds {item}. The key must be
// present: otherwise the erase throws.
std::string Without(const std::string& key) {
    std::string s = kSound;
    const size_t at = s.find("\"" + key + "\"");
    const size_t end = s.find_first_of(",}", s.find(':', at) + 1);
    return s.erase(at, end - at + (s[end] == ',' ? 1 : 0));
}

class TipTextsRefused : public ::testing::TestWithParam<BadTips> {};

TEST_P(TipTextsRefused, WithTheKeyAndWhatIsWrong) {
    TipTexts t;
    // A marker put in before parsing, to prove that a refused text leaves the caller's sentences
    // as they were.
    t.sentence[0] = "kept";
    std::string error;
    EXPECT_FALSE(TipTexts::Parse(GetParam().text, "tips.json", t, error));
    // A message that starts with a colon follows the file name directly. The NotJson row thus
    // looks for "tips.json:" alone and leaves the JSON parser's own wording open.
    EXPECT_NE(error.find(std::string("tips.json") + (GetParam().message[0] == ':' ? "" : ": ") + GetParam().message),
              std::string::npos)
        << error;
    EXPECT_EQ(t.sentence[0], "kept") << "nothing half-read";
}

INSTANTIATE_TEST_SUITE_P(
    Files, TipTextsRefused,
    ::testing::Values(
        BadTips{"MissingKind", Without("noPower"), "noPower: missing"},
        BadTips{"UnknownKind", kSound.substr(0, kSound.size() - 1) + R"(, "noPowr": "No Power!"})",
                "noPowr: no such tip kind"},
        BadTips{"NotAText", R"({"needItem": 3})", "needItem: expected a sentence"},
        BadTips{"EmptyText", R"({"needItem": ""})", "needItem: expected a sentence"},
        BadTips{"ItemInATipAboutNoItem", R"({"noPower": "No {item}!"})", "noPower: this tip is about no item"},
        BadTips{"NotAnObject", R"(["You need a {item}"])", "expected an object"},
        BadTips{"NotJson", R"({"needItem": "You need a {item}",)", ":"}),
    [](const auto& info) { return std::string(info.param.name); });

// The line on a real scene: a newer tip restarts the time, a paused stretch does not count, and
// TipKind::Nothing leaves the line alone.
class HudTipsTest : public EngineFixture {
protected:
    // An empty component, enough to build HudTips on without a whole game controller.
    struct Owner : Component {};
    Text* line = nullptr;
    float showTime = 2.f;
    // Made in SetUp, once the scene has supplied the owner and the line. As a member of the
    // derived fixture it is destroyed before the EngineFixture part.
    std::unique_ptr<HudTips> tips;

    void SetUp() override {
        Owner* owner = nullptr;
        Open([&](Scene& s) {
            line = s.CreateObject("tip")->AddComponent<Text>();
            owner = s.CreateObject("controller")->AddComponent<Owner>();
        });
        tips = std::make_unique<HudTips>(*owner, line, showTime);
        tips->Load();
        // Each test starts from a hidden line, with the sentences already loaded.
        tips->Clear();
    }
    bool Shown() const { return line->GetObject().ActiveSelf(); }
};

TEST_F(HudTipsTest, ANewerTipReplacesTheTextAndStaysItsOwnFullTime) {
    EXPECT_FALSE(Shown());
    tips->Show(TipKind::NeedItem, "Key");
    EXPECT_TRUE(Shown());
    EXPECT_EQ(line->text, "You need a Key");
    Frames(60); // one second of two
    tips->Show(TipKind::NoPower, "");
    EXPECT_EQ(line->text, "No Power!");
    // 150 frames after the first tip, past its 120, but only 90 into the second.
    Frames(90);
    EXPECT_TRUE(Shown()) << "the first tip's time is up, not the second's";
    // 121 frames in all for the second tip, one past its two seconds.
    Frames(31);
    EXPECT_FALSE(Shown());
    EXPECT_EQ(line->text, "");
}

TEST_F(HudTipsTest, APausedStretchDoesNotCountAndNothingShowsNothing) {
    tips->Show(TipKind::TookItem, "Eye pills");
    engine.GetTime().timeScale = 0.f;
    // Ten seconds' worth of frames at time scale 0, five times the show time.
    Frames(600);
    EXPECT_TRUE(Shown());
    engine.GetTime().timeScale = 1.f;
    tips->Show(TipKind::Nothing, "Key");
    EXPECT_EQ(line->text, "You take a Eye pills") << "kind Nothing changes nothing";
    // A full show time plus one frame is still needed here, since the paused frames counted for
    // nothing.
    Frames(121);
    EXPECT_FALSE(Shown());
    tips->Show(TipKind::Nothing, "Key");
    EXPECT_FALSE(Shown());
}

// A level whose tips file is broken or missing is refused when it loads, naming the file and the
// fault, and the scene before it stays open.
struct LevelTipsCase {
    const char* name;
    const char* file; // nullptr: no tips file at all
    const char* says;
};
void PrintTo(const LevelTipsCase& c, std::ostream* os) { *os << c.name; }

class LevelTips : public EngineFixture, public ::testing::WithParamInterface<LevelTipsCase> {};

TEST_P(LevelTips, ABrokenFileRefusesTheLevelWithItsNameAndFault) {
    TempAssets assets("darkroom-tips");
    if (GetParam().file) assets.Write("text/tips.json", GetParam().file);
    // Gives the refused load an open scene to fall back on, checked by name below.
    Open([](Scene& s) { s.CreateObject("before"); }, "Before");
    const std::string json = R"({"objects": [ {"name": "Game", "components": [ {"class": "GameControll"} ]} ]})";
    engine.Scenes().RegisterBuilder("Level", [json](Scene& s, std::string& error) {
        return LoadSceneText(s, json, "Level.json", error);
    });
    // Drops earlier log lines, so a match can only come from the load that follows.
    Log::ClearHistory();
    EXPECT_FALSE(engine.Scenes().OpenNow("Level"));
    EXPECT_EQ(scene().Name(), "Before");
    bool said = false;
    for (const std::string& line : Log::History()) said |= line.find(GetParam().says) != std::string::npos;
    EXPECT_TRUE(said) << testing::PrintToString(Log::History());
}

// The second file holds needItem alone, and the refusal is expected to name doorJammed among the
// absent kinds.
INSTANTIATE_TEST_SUITE_P(Files, LevelTips,
                         ::testing::Values(LevelTipsCase{"Missing", nullptr, "'text/tips.json'"},
                                           LevelTipsCase{"AKindMissing", R"({"needItem": "You need a {item}"})",
                                                         "text/tips.json: doorJammed: missing"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace dr::test
