// Clip players in a running scene: play, continue, end, speed, cross-fade, events, tracks on
// children and UI components, time scale, refusals.
#include <gtest/gtest.h>

#include "engine/anim/ClipPlayer.h"
#include "engine/core/EventList.h"
#include "engine/data/FieldCodec.h"
#include "engine/ui/Ui.h"
#include "tests/anim/AnimTestUtil.h"

namespace dr {

// Receives clip events the way the game's AnimationEvent does: a registered operation.
class ClipEventCounter : public Component {
public:
    // Public so that a test can set it back to 0 and count a later stretch of playback by itself.
    int hits = 0;
    std::vector<double> at; // scaled time of each hit
    void Hit() {
        ++hits;
        at.push_back(GetTime().time);
    }
    // Only stops the player and does not play again. The player calls this through a clip event,
    // so Stop arrives while that clip is being played.
    void Restart() { GetComponent<ClipPlayer>()->Stop(); }
};

// Clip files find operations by these strings, not by the C++ names, so a change here must be made
// in the "events" of the clips below too.
DR_REGISTER(ClipEventCounter, c) {
    c.Operation("Hit", &ClipEventCounter::Hit);
    c.Operation("Restart", &ClipEventCounter::Restart);
}

// A component whose registered fields clips drive by name.
class Glow : public Component {
public:
    float level = 0.f;
    bool lit = false;
    int stage = 0;
    // No rotation: this constructor takes the scalar part first.
    Quat turn{1.f, 0.f, 0.f, 0.f};
    Color tint{1.f};
    std::string label;
};

// The strings are what a track's "field" refers to, and the member's type decides how many values
// a key needs and whether they blend or step.
DR_REGISTER(Glow, c) {
    c.Field("level", &Glow::level);
    c.Field("lit", &Glow::lit);
    c.Field("stage", &Glow::stage);
    c.Field("turn", &Glow::turn);
    c.Field("tint", &Glow::tint);
    // Registered although no clip can drive it: the refusal table needs a field that exists but
    // holds text.
    c.Field("label", &Glow::label);
}

namespace test {
namespace {

constexpr float kDt = 1.f / 64.f; // exact in binary: times add up without drift

class ClipPlayerTest : public ClipFixture {
protected:
    void SetUp() override {
        ClipFixture::SetUp();
        // Moves x by 4 units per second, so the expected x is four times the clip time. The second
        // event sits exactly on the end, where it could be missed or fired twice.
        WriteClip("Slide", R"({"length": 1, "tracks": [
            {"path": "", "property": "localPosition", "keys": [[0, 0,0,0], [1, 4,0,0]]}],
            "events": [{"time": 0.5, "operation": "Hit"}, {"time": 1, "operation": "Hit"}]})");
        // Also 4 units per second, but in y, which keeps its share apart from Slide's in a
        // cross-fade. The event at 0 lets the tests count starts and wraps.
        WriteClip("Lift", R"({"length": 2, "loop": true, "tracks": [
            {"path": "", "property": "localPosition", "keys": [[0, 0,0,0], [2, 0,8,0]]}],
            "events": [{"time": 0, "operation": "Hit"}]})");
        // Mixes a track that steps (active) with tracks that blend (fill amount and colours), all
        // on children found by path.
        WriteClip("Panel", R"({"length": 1, "tracks": [
            {"path": "Light", "property": "active", "keys": [[0, false], [0.5, true]]},
            {"path": "Canvas/Bar", "property": "image.fillAmount", "keys": [[0, 0], [1, 1]]},
            {"path": "Canvas/Bar", "property": "image.color", "keys": [[0, 1,0,0,1], [1, 0,0,1,0]]},
            {"path": "Canvas/Label", "property": "text.color", "keys": [[0, 1,1,1,0], [1, 1,1,1,1]]}]})");
    }

    // A "Door" with a ClipPlayer and the children the Panel clip animates.
    Scene& OpenDoor(const std::string& playerFields = R"("clips": ["clips/Slide.json", "clips/Lift.json", "clips/Panel.json"])") {
        // The counter sits on the same object as the player, where the clips' events look for
        // their operation. The default fields name no "clip", so the tests start playback
        // themselves.
        return OpenJson(R"({"objects": [{"name": "Door", "components": [
            {"class": "ClipPlayer", "fields": {)" + playerFields + R"(}}, {"class": "ClipEventCounter"}],
            "children": [{"name": "Light"},
                         {"name": "Canvas", "children": [
                             {"name": "Bar", "components": [{"class": "Image"}]},
                             {"name": "Label", "components": [{"class": "Text"}]}]}]}]})");
    }
    Object& Door() { return *scene().FindPath("Door"); }
    ClipPlayer& Player() { return *Door().GetComponent<ClipPlayer>(); }
    ClipEventCounter& Counter() { return *Door().GetComponent<ClipEventCounter>(); }
    // Rounds to whole frames, so use multiples of 1/64 s for exact times: 0.25 s gives 16 frames.
    // Any other duration runs slightly longer or shorter than asked.
    void Run(float seconds) { Frames(int(std::lround(seconds / kDt)), kDt); }
};

TEST_F(ClipPlayerTest, PlayAdvancesInStepFiveAndPlayingAgainContinues) {
    OpenDoor();
    Player().Play("Slide");
    EXPECT_TRUE(Player().IsPlaying("Slide"));
    Run(0.25f);
    // Compared almost exactly, which works because the steps add up without rounding.
    EXPECT_FLOAT_EQ(Player().Time("Slide"), 0.25f);
    EXPECT_NEAR(Door().LocalPosition().x, 1.f, 1e-5f);
    Player().Play("Slide"); // continues, no rewind
    Run(0.25f);
    EXPECT_FLOAT_EQ(Player().Time("Slide"), 0.5f);
    EXPECT_NEAR(Door().LocalPosition().x, 2.f, 1e-5f);
    // Another clip stops the first; playing the first again starts it from 0.
    Player().Play("Lift");
    EXPECT_FALSE(Player().IsPlaying("Slide"));
    // Slide had reached 0.5 s when Lift replaced it. Being stopped is what makes it begin again,
    // whereas the same call on a playing clip continued above.
    Player().Play("Slide");
    EXPECT_FLOAT_EQ(Player().Time("Slide"), 0.f);
}

TEST_F(ClipPlayerTest, NonLoopingClipStopsAtItsEndHoldingTheLastPose) {
    OpenDoor();
    Player().Play("Slide");
    EXPECT_FLOAT_EQ(Player().Length("Slide"), 1.f);
    // Half a second past the end: the time must stay at the length, 1 s, and not count on or wrap.
    Run(1.5f);
    EXPECT_FALSE(Player().IsPlaying());
    EXPECT_FLOAT_EQ(Player().Time("Slide"), 1.f);
    EXPECT_FLOAT_EQ(Door().LocalPosition().x, 4.f);
    // A position no clip produces. If the ended clip were still applied, the next frames would
    // pull the door back to x = 4.
    Door().SetLocalPosition(Vec3(9.f));
    Run(0.25f);
    EXPECT_FLOAT_EQ(Door().LocalPosition().x, 9.f) << "a stopped clip writes nothing";
}

TEST_F(ClipPlayerTest, LoopingClipWrapsAndSpeedScalesPerClip) {
    OpenDoor();
    // Set before the clip plays, so the speed must be kept per clip and survive the Play that
    // follows.
    Player().SetSpeed("Lift", 2.f);
    EXPECT_FLOAT_EQ(Player().Speed("Lift"), 2.f);
    EXPECT_FLOAT_EQ(Player().Speed("Slide"), 1.f);
    Player().Play("Lift");
    Run(1.25f); // 2.5 clip seconds: once round and 0.5 in
    EXPECT_TRUE(Player().IsPlaying("Lift"));
    EXPECT_NEAR(Player().Time("Lift"), 0.5f, 1e-5f);
    // Half a second into a 2 s clip that rises by 8: 8 * 0.5 / 2 = 2.
    EXPECT_NEAR(Door().LocalPosition().y, 2.f, 1e-4f);
    // From 0.5 s, one second backwards reaches -0.5 s, which wraps by the length of 2 s to 1.5 s.
    Player().SetSpeed("Lift", -1.f); // backwards, wrapping below 0
    Run(1.f);
    EXPECT_NEAR(Player().Time("Lift"), 1.5f, 1e-5f);
}

TEST_F(ClipPlayerTest, CrossFadeMovesWeightsLinearlyAndStopsTheOldClip) {
    OpenDoor();
    Player().Play("Slide");
    Run(0.5f);
    // Slide's event at 0.5 s has already fired by now, in the Run above. It is the first of the
    // two hits counted below.
    Player().CrossFade("Lift", 0.5f);
    EXPECT_FLOAT_EQ(Player().Time("Lift"), 0.f) << "a clip not playing starts from 0";
    Run(0.25f);
    // Half of the 0.5 s fade has passed, so the old clip has gone from 1 to 0.5 while the new one
    // has come from 0 to 0.5.
    EXPECT_NEAR(Player().Weight("Slide"), 0.5f, 1e-5f);
    EXPECT_NEAR(Player().Weight("Lift"), 0.5f, 1e-5f);
    // Position: the mean of Slide at 0.75 s (x 3) and Lift at 0.25 s (y 1).
    EXPECT_NEAR(Door().LocalPosition().x, 1.5f, 1e-4f);
    EXPECT_NEAR(Door().LocalPosition().y, 0.5f, 1e-4f);
    Run(0.25f);
    EXPECT_FLOAT_EQ(Player().Weight("Lift"), 1.f);
    // A clip faded to 0 is stopped rather than left running without weight, so a later Play starts
    // it from 0.
    EXPECT_FALSE(Player().IsPlaying("Slide"));
    // Slide reaches its end at 1 s just as the fade finishes, which is what puts its last event to
    // the test.
    EXPECT_EQ(Counter().hits, 2) << "Slide's at 0.5 s and Lift's at 0, not Slide's at 1 s while fading out";
    // Cross-fading to the clip that plays continues it.
    float t = Player().Time("Lift");
    Player().CrossFade("Lift", 0.1f);
    EXPECT_FLOAT_EQ(Player().Time("Lift"), t);
}

TEST_F(ClipPlayerTest, CrossFadeFromRestBlendsWithThePoseBefore) {
    OpenDoor();
    // With no other clip playing, the missing weight has to be filled by the pose the door already
    // has. A y of 10 lies outside Lift's range, so its share is easy to see.
    Door().SetLocalPosition({0.f, 10.f, 0.f});
    // Gives the stopped clip a time other than 0, so the test can tell that CrossFade rewinds it
    // and does not pick up at 1 s.
    Player().SetTime("Lift", 1.f);
    Player().CrossFade("Lift", 1.f); // not playing: starts from 0 (y 0) at weight 0
    Run(0.25f);
    // Weight 0.25 of the clip (y 1 at 0.25 s) over 0.75 of the pose before (y 10).
    EXPECT_NEAR(Door().LocalPosition().y, 0.25f * 1.f + 0.75f * 10.f, 1e-4f);
    // The fade is now complete at 1 s, where Lift is at 8 * 1 / 2 = 4. Any leftover of the old
    // pose would push y above that.
    Run(0.75f);
    EXPECT_NEAR(Door().LocalPosition().y, 4.f, 1e-4f) << "full weight: the clip alone";
}

TEST_F(ClipPlayerTest, EventsFireOnceWhenPlaybackCrossesTheirTime) {
    OpenDoor();
    Player().Play("Slide");
    // Stops one frame short of the event, which shows that it does not fire early. The next single
    // frame must then fire it.
    Run(0.5f - kDt);
    EXPECT_EQ(Counter().hits, 0);
    Run(kDt);
    EXPECT_EQ(Counter().hits, 1) << "at 0.5 s";
    Run(0.25f);
    EXPECT_EQ(Counter().hits, 1);
    // Playback passes the end after 0.25 s and the remaining frames run with the clip stopped, so
    // a repeated end event would show up here.
    Run(1.f);
    EXPECT_EQ(Counter().hits, 2) << "the event at the very end fires once";
    // A looping clip fires its event at 0 at the start and at every wrap.
    Counter().hits = 0;
    Player().Play("Lift");
    // The event is due at the start and at the wraps at 2 s and 4 s, which makes three. The extra
    // frame carries playback past the second wrap.
    Run(4.f + kDt);
    EXPECT_EQ(Counter().hits, 3);
}

TEST_F(ClipPlayerTest, EventWithNoReceiverIsLoggedOnce) {
    WriteClip("Ghost", R"({"length": 0.5, "loop": true, "events": [{"time": 0.1, "operation": "Nobody"}]})");
    OpenDoor(R"("clips": ["clips/Ghost.json"], "clip": "Ghost")");
    // The 0.5 s loop passes the event at 0.1 s and again at 0.6 s, so a message per firing would
    // be counted twice.
    Run(1.f);
    EXPECT_TRUE(Player().IsPlaying("Ghost")) << "playAutomatically plays `clip` at start";
    int n = 0;
    // The comparison adds 1 for a matching line and 0 for any other.
    for (auto& m : Log::History()) n += m.find("no component has the operation 'Nobody'") != std::string::npos;
    EXPECT_EQ(n, 1);
}

TEST_F(ClipPlayerTest, TracksDriveChildrenActiveImageAndTextOnTheirObjects) {
    OpenDoor();
    Object* light = Door().Find("Light");
    Image* bar = Door().Find("Canvas/Bar")->GetComponent<Image>();
    Text* label = Door().Find("Canvas/Label")->GetComponent<Text>();
    Player().Play("Panel");
    // A quarter of the way: fill and alpha are 0.25, red has dropped to 0.75 and blue has risen to
    // 0.25. The light keeps its first key, since a step changes only at 0.5 s.
    Run(0.25f);
    EXPECT_FALSE(light->ActiveSelf());
    EXPECT_NEAR(bar->fillAmount, 0.25f, 1e-5f);
    EXPECT_NEAR(bar->color.x, 0.75f, 1e-5f);
    EXPECT_NEAR(bar->color.z, 0.25f, 1e-5f);
    EXPECT_NEAR(label->color.w, 0.25f, 1e-5f);
    Run(0.5f);
    EXPECT_TRUE(light->ActiveSelf());
    EXPECT_NEAR(bar->fillAmount, 0.75f, 1e-5f);
}

TEST_F(ClipPlayerTest, ComponentFieldTracksBlendByTheFieldsKind) {
    // "Bare" is given a Glow track but no Glow, so one faulty track runs beside working ones and
    // must not stop them.
    WriteClip("Pulse", R"({"length": 1, "tracks": [
        {"path": "Lamp", "component": "Glow", "field": "level", "keys": [[0, 0], [1, 2]]},
        {"path": "Lamp", "component": "Glow", "field": "lit", "keys": [[0, false], [0.5, true]]},
        {"path": "Lamp", "component": "Glow", "field": "stage", "keys": [[0, 1], [1, 3]]},
        {"path": "Lamp", "component": "Glow", "field": "turn", "keys": [[0, 0,0,0], [1, 0,90,0]]},
        {"path": "Lamp", "component": "Glow", "field": "tint", "keys": [[0, 1,0,0], [1, 0,0,1]]},
        {"path": "Bare", "component": "Glow", "field": "level", "keys": [[0, 5]]}]})");
    OpenJson(R"({"objects": [{"name": "Door", "components": [
        {"class": "ClipPlayer", "fields": {"clips": ["clips/Pulse.json"], "clip": "Pulse"}}],
        "children": [{"name": "Lamp", "components": [{"class": "Glow"}]}, {"name": "Bare"}]}]})");
    Glow& g = *Door().Find("Lamp")->GetComponent<Glow>();
    Run(0.25f);
    EXPECT_NEAR(g.level, 0.5f, 1e-5f);
    EXPECT_FALSE(g.lit);   // a step
    EXPECT_EQ(g.stage, 1); // integers step too
    // q and -q are the same rotation, hence the absolute value: a dot product of 1 or -1 means
    // equal. A quarter of 90 degrees is 22.5.
    EXPECT_NEAR(std::abs(glm::dot(g.turn, FromEuler(Vec3(0, 22.5f, 0)))), 1.f, 1e-5f);
    EXPECT_NEAR(g.tint.x, 0.75f, 1e-5f);
    EXPECT_NEAR(g.tint.w, 1.f, 1e-5f); // keyed with 3 numbers: alpha 1
    Run(0.5f);
    EXPECT_TRUE(g.lit);
    // At 0.75 s a linear blend would give 2.5. The integer keeps the value of the last key passed,
    // here the one at 0.
    EXPECT_EQ(g.stage, 1);
    Run(0.5f); // ended: the last key holds
    EXPECT_EQ(g.stage, 3);
    EXPECT_NEAR(g.level, 2.f, 1e-5f);
    // The object without the component is reported once, by name.
    int reports = 0;
    // The track's path is relative to the player's object, while the report gives the path from
    // the scene's root, "Door/Bare".
    for (const auto& line : Log::History()) reports += line.find("'Door/Bare' has no Glow to animate") != std::string::npos;
    EXPECT_EQ(reports, 1);
}

struct FieldTrackRefusal {
    const char* name;
    // One JSON track object, spliced into the clip as its only track, so the places in the
    // messages begin with /tracks/0.
    const char* track;
    const char* message;
};

// Needs no engine or files, since Clip::Parse works on text. It does rely on Glow's registration
// above to know the class and its fields.
class ClipFieldTrackRefused : public ::testing::TestWithParam<FieldTrackRefusal> {};

TEST_P(ClipFieldTrackRefused, OneMessageNamingThePlace) {
    Clip c;
    std::string error;
    EXPECT_FALSE(Clip::Parse(std::string(R"({"length": 1, "tracks": [)") + GetParam().track + "]}", "clips/Bad.json", c,
                             error));
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

// The width row shows that the field's type sets the key size: level is one float, so a time and
// two values are refused. The lambda gives the names to GoogleTest unchanged, so they may hold
// only letters, digits and underscores, unlike rows that go through RowName.
INSTANTIATE_TEST_SUITE_P(
    Table, ClipFieldTrackRefused,
    ::testing::Values(
        FieldTrackRefusal{"UnknownClass", R"({"component": "Glare", "field": "level", "keys": [[0, 1]]})",
                          "at /tracks/0/component: unknown component class 'Glare'"},
        FieldTrackRefusal{"UnknownField", R"({"component": "Glow", "field": "size", "keys": [[0, 1]]})",
                          "at /tracks/0/field: Glow has no field 'size'"},
        FieldTrackRefusal{"TextCannotBeAnimated", R"({"component": "Glow", "field": "label", "keys": [[0, 1]]})",
                          "Glow.label holds a text, which a clip cannot animate"},
        FieldTrackRefusal{"WidthFromTheField", R"({"component": "Glow", "field": "level", "keys": [[0, 1, 2]]})",
                          "at /tracks/0/keys/0: a Glow.level key needs the time and 1 values, got 2"},
        FieldTrackRefusal{"FieldWithoutComponent", R"({"field": "level", "keys": [[0, 1]]})",
                          "a track with a field needs the component that has it"},
        FieldTrackRefusal{"PropertyAndField",
                          R"({"property": "active", "component": "Glow", "field": "lit", "keys": [[0, 1]]})",
                          "either a property or a component and a field"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClipPlayerTest, TimeScaleZeroFreezesUnlessTheClipUsesRealTime) {
    OpenDoor();
    Player().Play("Slide");
    Run(0.25f);
    // Frames go on running but scaled time stands still, so the clip must stay at 0.25 s.
    engine.GetTime().timeScale = 0.f;
    Run(0.25f);
    EXPECT_FLOAT_EQ(Player().Time("Slide"), 0.25f);
    // Switched in the middle of playback: the clip goes on from 0.25 s and does not catch up on
    // the frozen stretch, which would bring it to 0.75 s.
    Player().useUnscaledTime = true;
    Run(0.25f);
    EXPECT_FLOAT_EQ(Player().Time("Slide"), 0.5f);
}

TEST_F(ClipPlayerTest, UnknownNamesAreLoggedOnceAndIgnored) {
    OpenDoor();
    Player().Play("Slide");
    // An unknown name must be turned down before anything is stopped, or Slide would be cut off by
    // a typing error.
    Player().Play("Nope");
    Player().CrossFade("Nope", 1.f);
    Player().SetSpeed("Nope", 3.f);
    EXPECT_FALSE(Player().IsPlaying("Nope"));
    EXPECT_TRUE(Player().IsPlaying("Slide"));
    EXPECT_EQ(Player().Length("Nope"), 0.f);
    int n = 0;
    for (auto& m : Log::History()) n += m.find("has no clip named 'Nope'") != std::string::npos;
    // Several calls used the same unknown name, yet the log holds a single line for it.
    EXPECT_EQ(n, 1);
}

// A bad clip refuses the scene that names it: one message at load naming the scene, the place
// in it, the clip file and the place in that (not one message per player at run time).
TEST_F(ClipPlayerTest, ABadClipRefusesItsSceneWithOneMessage) {
    WriteClip("Broken", R"({"length": 1, "tracks": [{"property": "localPosition", "keys": [[0, 1]]}]})");
    // A folder whose name looks like a clip file: the path exists, so a plain existence check
    // would accept it.
    std::filesystem::create_directories(m_assets / "clips/Folder.json");
    struct Row {
        const char* name;
        const char* clip;
        const char* message;
    };
    for (const Row& r : {Row{"Refused", "clips/Broken.json",
                             "clips/Broken.json at /tracks/0/keys/0: a localPosition key needs the time and 3 values"},
                         Row{"Missing", "clips/Absent.json", "the clip 'clips/Absent.json' does not exist"},
                         Row{"Folder", "clips/Folder.json", "the clip 'clips/Folder.json' is a folder"},
                         Row{"Outside", "../clips/Slide.json", "climbs out"}}) {
        // Opened anew in each round, so there is a working scene that the refused one must leave
        // active.
        Open([](Scene& s) { s.CreateObject("kept"); }, "Keep");
        // A good clip comes first, which puts the bad one at index 1. This is why the expected
        // place ends in /clips/1 and shows that the index is reported properly.
        const std::string door = std::string(R"({"name": "Door", "components": [ {"class": "ClipPlayer", "fields": {"clips": ["clips/Slide.json", ")") +
                                 r.clip + R"("]}} ]})";
        // Two players of the same clip: still one message.
        const std::string json = R"({"objects": [)" + door + "," + door + "]}";
        // The text is captured by value because the scene manager holds the builder, while json
        // lives only for this round of the loop.
        engine.Scenes().RegisterBuilder("Clips", [json](Scene& s, std::string& error) {
            return LoadSceneText(s, json, "scenes/Clips.json", error);
        });
        // Cleared after the good scene is open, so that the count below covers only the refused
        // load.
        Log::ClearHistory();
        EXPECT_FALSE(engine.Scenes().OpenNow("Clips")) << r.name;
        const auto history = Log::History();
        // An ASSERT, because history[0] is read right after and must exist.
        ASSERT_EQ(history.size(), 1u) << r.name << ": " << testing::PrintToString(history);
        const std::string& m = history[0];
        // rfind with position 0 matches only at the start, so this checks the beginning of the
        // message. The place is in the first Door, although the second names the same clip.
        EXPECT_EQ(m.rfind("scenes/Clips.json at /objects/0/components/0/fields/clips/1: ", 0), 0u) << r.name << ": " << m;
        EXPECT_NE(m.find(r.message), std::string::npos) << r.name << ": " << m;
        EXPECT_EQ(engine.Scenes().ActiveName(), "Keep") << r.name;
    }
}

TEST_F(ClipPlayerTest, ABadClipSetFromCodeIsLoggedAndLeftOut) {
    std::string bad = WriteClip("Broken", R"({"length": 1, "tracks": [{"property": "localPosition", "keys": [[0, 1]]}]})");
    Open([&](Scene& s) {
        // Set from code, the list does not pass through the scene file's check. The bad entries
        // are therefore dropped one by one and logged, and the scene still opens with Slide.
        s.CreateObject("Door")->AddComponent<ClipPlayer>()->clips = {"clips/Slide.json", bad, "clips/Absent.json"};
    });
    EXPECT_TRUE(Log::Contains("clips/Broken.json at /tracks/0/keys/0: a localPosition key needs the time and 3 values"));
    EXPECT_TRUE(Log::Contains("cannot read 'clips/Absent.json'"));
    EXPECT_EQ(Player().ClipNames(), std::vector<std::string>{"Slide"});
    EXPECT_FALSE(Player().HasClip("Broken"));
}

TEST_F(ClipPlayerTest, EventListsPlayAndEventsMayStopThePlayer) {
    WriteClip("Once", R"({"length": 1, "events": [{"time": 0.25, "operation": "Restart"}]})");
    // Automatic play is off, so the only thing that can start the clip is the operation called
    // below.
    OpenDoor(R"("clips": ["clips/Once.json"], "playAutomatically": false)");
    // Looked up by its registered name and called with a text argument, the way an event list
    // reaches a component without knowing its C++ type.
    const OperationInfo* play = Player().Class()->FindOperation("Play");
    ASSERT_TRUE(play);
    play->call(Player(), EventArg{std::string("Once")});
    Run(0.5f);
    EXPECT_FALSE(Player().IsPlaying()) << "the event's Stop took effect";
    // Stop rewinds to 0, unlike a clip that runs out, which keeps its end time.
    EXPECT_EQ(Player().Time("Once"), 0.f);
}

} // namespace
} // namespace test
} // namespace dr
