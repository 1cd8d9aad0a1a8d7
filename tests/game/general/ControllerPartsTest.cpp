// The game controller's parts on their own, each with a small scene of what it reads: the intro
// printer's key sounds, the XP and figures of the run's result, the nearest enemy of the eyes
// view, the camera viewer stepping over a camera gone meanwhile, and the pictures' effects in
// sequence.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioDevice.h"
#include "engine/ui/Ui.h"
#include "game/enemy/Enemy.h"
#include "game/general/EnemyEyesView.h"
#include "game/general/IntroPrinter.h"
#include "game/general/PictureEffects.h"
#include "game/general/RunResult.h"
#include "game/general/SecurityCameraViewer.h"
#include "game/interact/videcam/Videcam.h"
#include "game/player/PlayerController.h"
#include "tests/support/EngineFixture.h"

namespace dr::test {
namespace {

// An empty component to pass where a part asks for its owner, so a part can be built here without
// the whole game controller around it.
struct Owner : Component {};

// ---- the intro printer: which sound each typed unit plays ----

struct PrintCase {
    const char* name;
    std::string text;
    // The order counts as well as the number: "ksk" for "a b" means key, blank, key.
    std::string sounds; // per typed unit: k a key sound, s the blank's sound
};
// GoogleTest finds this overload by the argument's type and shows the case's name in its output
// instead of dumping the struct's bytes.
void PrintTo(const PrintCase& c, std::ostream* os) { *os << c.name; }

class IntroPrinterSounds : public EngineFixture, public ::testing::WithParamInterface<PrintCase> {};

// The printer runs with a delay of 0 and gets one Print call per frame. What it played is read
// back from the silent device's records, one letter a sound, and compared with the row.
TEST_P(IntroPrinterSounds, EveryWhiteSpaceUnitPlaysTheBlanksSoundTheRestAKey) {
    const PrintCase& c = GetParam();
    // Set before the scene is opened, so the device whose records are read below is in place
    // before the first sound.
    Audio::UseDevice(std::make_unique<SilentAudioDevice>());
    Owner* owner = nullptr;
    Text* area = nullptr;
    AudioSource* voice = nullptr;
    Open([&](Scene& s) {
        owner = s.CreateObject("controller")->AddComponent<Owner>();
        area = s.CreateObject("area")->AddComponent<Text>();
        voice = s.CreateObject("player")->AddComponent<AudioSource>();
    });
    // Declared before the printer, these locals are destroyed after it, so they are valid for its
    // whole life whether it copies them or refers to them.
    const std::string text = c.text;
    const float speed = 0.f;
    const std::vector<AudioClipPtr> keys{AudioClip::Load("sounds/key1.wav"), AudioClip::Load("sounds/key2.wav")};
    const AudioClipPtr space = AudioClip::Load("sounds/space.wav");
    const bool touch = false;
    IntroPrinter printer(*owner, {text, area, speed, keys, space, touch});
    printer.Begin();
    std::string heard;
    // The cap of 200 frames is far more than these texts of up to three characters need. It makes
    // a printer that never finishes fail on Done() instead of hanging the test.
    for (int frame = 0; frame < 200 && !printer.Done(); ++frame) {
        printer.Print(voice);
        Frames(1); // the scene's audio hands the sound over; the delay of 0 ends
        // One-shot sounds alone are counted. Whichever of the two key clips was played becomes k,
        // so the result does not depend on how the printer picks between them.
        for (const auto& r : Audio::Silent()->Records())
            if (r.oneShot) heard += r.clip == "sounds/space.wav" ? 's' : 'k';
        // Without this, the next frame would read the same records again and count a sound twice.
        Audio::Silent()->ClearRecords();
    }
    EXPECT_TRUE(printer.Done());
    EXPECT_EQ(heard, c.sounds);
    EXPECT_EQ(area->text, c.text);
}

// The no-break space takes two bytes in UTF-8, yet its row expects a single s, so a typed unit is
// a character and not a byte. Tab and line break count as blanks too.
INSTANTIATE_TEST_SUITE_P(Texts, IntroPrinterSounds,
                         ::testing::Values(PrintCase{"Blank", "a b", "ksk"}, PrintCase{"Tab", "a\tb", "ksk"},
                                           PrintCase{"LineBreak", "a\nb", "ksk"},
                                           PrintCase{"NoBreakSpace", "a\u00a0b", "ksk"},
                                           PrintCase{"OneCharacter", "x", "k"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the run's result ----

struct XpCase {
    const char* name;
    int found;
    // The way the run ended: 1 pays 100 XP a picture and 2 pays 250, while the rows for 0 and 3
    // expect nothing.
    int kind;
    float multiplier;
    int xp;
};
void PrintTo(const XpCase& c, std::ostream* os) { *os << c.name; }

class RunResultXp : public EngineFixture, public ::testing::WithParamInterface<XpCase> {};

TEST_P(RunResultXp, IsTheProductTimesTheMultiplierHalvesToEven) {
    const XpCase& c = GetParam();
    Owner* owner = nullptr;
    Open([&](Scene& s) { owner = s.CreateObject("controller")->AddComponent<Owner>(); });
    // The same in each row, as it has no part in the XP: 8 found at 250 each, times 2, gives 4000.
    const int needed = 8;
    const std::string loading = "Loading", menu = "MainMenu";
    RunResult result(*owner, {c.found, needed, loading, menu});
    result.SetXpMultiplier(c.multiplier);
    EXPECT_EQ(result.EarnedXp(c.kind), c.xp);
}

// The absurd rows reach 8 * 250 * 1e9 = 2e12, far beyond an int, and expect the result to be held
// at the limit. 2147483520 is the largest float below 2^31; the int maximum itself has no exact
// float. The lower limit, -2^31, is exact, and is written as a subtraction so that its literals
// fit an int.
INSTANTIATE_TEST_SUITE_P(
    Table, RunResultXp,
    ::testing::Values(XpCase{"DeathEighth", 1, 1, 0.125f, 12},        // 12.5 goes to 12
                      XpCase{"DeathThreeEighths", 1, 1, 0.375f, 38},  // 37.5 goes to 38
                      XpCase{"WinWhole", 3, 2, 1.f, 750}, XpCase{"WinDouble", 8, 2, 2.f, 4000},
                      XpCase{"NothingFound", 0, 2, 3.f, 0}, XpCase{"BackToTheMenu", 5, 0, 1.f, 0},
                      XpCase{"UnknownKind", 5, 3, 1.f, 0}, XpCase{"NoDifficulty", 5, 2, 0.f, 0},
                      XpCase{"AbsurdMultiplierKeepsTheTop", 8, 2, 1e9f, 2147483520},
                      XpCase{"AbsurdNegativeKeepsTheBottom", 8, 2, -1e9f, -2147483647 - 1}),
    [](const auto& info) { return std::string(info.param.name); });

class RunResultTest : public EngineFixture {};

// The clock adds up the ticks, 60 + 15.9 = 75.9 s, until MarkCaught; the 100 s ticked after that
// must not count.
TEST_F(RunResultTest, CountsTimeUntilTheRunEndsAndFillsTheFigures) {
    Owner* owner = nullptr;
    Open([&](Scene& s) { owner = s.CreateObject("controller")->AddComponent<Owner>(); });
    const int found = 3, needed = 8;
    const std::string loading = "Loading", menu = "MainMenu";
    RunResult result(*owner, {found, needed, loading, menu});
    result.SetXpMultiplier(1.f);
    result.Tick(60.f);
    result.Tick(15.9f);
    // The time drops the fraction, so 75.9 s reads 1:15 and not 1:16. The XP is 3 * 250 * 1 = 750,
    // filled in at both places that ask for it, and a placeholder with an unknown name is left as
    // it stands.
    EXPECT_EQ(result.Figures("{found} of {needed} in {time}: +{xp} {xp} {nope}", 2), "3 of 8 in 1:15: +750 750 {nope}");
    result.MarkCaught();
    result.Tick(100.f);
    EXPECT_FLOAT_EQ(result.Seconds(), 75.9f) << "a caught run's clock stands";
    EXPECT_EQ(result.Figures("{time}", 1), "1:15");
}

// ---- the eyes view and the camera viewer ----

class ViewsParts : public EngineFixture {
protected:
    Owner* owner = nullptr;
    PlayerController* player = nullptr;
    // Destroying an object leaves its Ref in the list, so the entries behind it keep their
    // indexes. The tests below count on that when they expect index 2 after an earlier entry is
    // gone.
    std::vector<Ref<Enemy>> enemies;
    std::vector<Ref<Videcam>> cameras;
    Object* hud = nullptr;
    Object* panel = nullptr;
    Text* roomName = nullptr;

    // Call it once per test: it appends to enemies and cameras without clearing them, so a second
    // call would leave the entries of the first scene in front.
    void Build(const std::vector<Vec3>& enemyAt, int cameraCount) {
        Open([&](Scene& s) {
            owner = s.CreateObject("controller")->AddComponent<Owner>();
            Object* p = s.CreateObject("player");
            player = p->AddComponent<PlayerController>();
            player->cameraTransform = s.CreateObject("camera", p);
            hud = s.CreateObject("hud");
            panel = s.CreateObject("panel");
            roomName = s.CreateObject("room")->AddComponent<Text>();
            for (size_t i = 0; i < enemyAt.size(); ++i) {
                Object* o = s.CreateObject("enemy" + std::to_string(i));
                o->SetActive(false); // never created: only its place and head camera matter here
                o->SetPosition(enemyAt[i]);
                Enemy* e = o->AddComponent<Enemy>();
                e->m_enemyHeadCamera = s.CreateObject("eyes", o);
                enemies.emplace_back(e);
            }
            for (int i = 0; i < cameraCount; ++i) {
                Object* o = s.CreateObject(std::string(1, char('A' + i)));
                Videcam* v = o->AddComponent<Videcam>();
                v->m_camera = s.CreateObject("view", o);
                // Views start switched off, so one found active later was switched on by the
                // viewer.
                v->m_camera->SetActive(false);
                // Just the letter: the test expects "Camera A" on the panel, so the viewer adds
                // the word in front.
                v->m_cameraRoonName = std::string(1, char('A' + i));
                cameras.emplace_back(v);
            }
        });
    }
};

struct NearestCase {
    const char* name;
    std::vector<Vec3> enemies;
    bool destroyFirst;
    // An index into the enemies list. 0 is also the answer for an empty list, so it does not prove
    // that there is an enemy.
    int nearest;
};
void PrintTo(const NearestCase& c, std::ostream* os) { *os << c.name; }

class EyesNearest : public ViewsParts, public ::testing::WithParamInterface<NearestCase> {};

// The player stays where Build creates it, and the rows give the enemies' places around the
// origin.
TEST_P(EyesNearest, IsTheFirstOfTheClosestLiveEnemies) {
    const NearestCase& c = GetParam();
    Build(c.enemies, 0);
    // Done before the view is built, so the view meets a list whose first entry refers to nothing.
    if (c.destroyFirst) scene().DestroyNow(&enemies[0]->GetObject());
    int pills = 0;
    const float budget = 5.f;
    const std::string clip;
    ClipPlayer* none = nullptr;
    EnemyEyesView eyes({player, enemies, pills, budget, hud, panel, none, clip});
    EXPECT_EQ(eyes.NearestEnemyIndex(), c.nearest);
}

// In the tie row all three enemies are 4 away and index 0 must win, so a later enemy has to be
// strictly closer to replace an earlier one. In the row with the gone enemy, the one at distance 1
// is destroyed, and of the distances 6 and 2 left the second wins: index 2.
INSTANTIATE_TEST_SUITE_P(
    Table, EyesNearest,
    ::testing::Values(NearestCase{"Closest", {{9, 0, 0}, {3, 0, 0}, {5, 0, 0}}, false, 1},
                      NearestCase{"TieGoesToTheEarlier", {{0, 0, 4}, {4, 0, 0}, {0, 0, -4}}, false, 0},
                      NearestCase{"NothingWithin90000", {{95000, 0, 0}, {0, 0, 99000}}, false, 0},
                      NearestCase{"AGoneEnemyIsNeverNearest", {{1, 0, 0}, {6, 0, 0}, {2, 0, 0}}, true, 2},
                      NearestCase{"NoEnemies", {}, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The camera is destroyed while the viewer is open, so the viewer has to check each entry when it
// steps and cannot rely on what it found at opening.
TEST_F(ViewsParts, TheViewerStepsOverACameraGoneMeanwhileBothWays) {
    Build({}, 4); // A B C D
    // Passed for all three sounds, so the viewer has to work without any clip.
    const AudioClipPtr none;
    SecurityCameraViewer viewer(*owner, {player, cameras, hud, panel, roomName, none, none, none});
    viewer.Toggle();
    ASSERT_TRUE(viewer.Open());
    EXPECT_EQ(roomName->text, "Camera A");
    scene().DestroyNow(&cameras[1]->GetObject()); // B
    viewer.Step(1);
    EXPECT_EQ(viewer.Current(), 2) << "B is gone: on to C";
    EXPECT_EQ(roomName->text, "Camera C");
    // A step of 0 goes backwards, as -1 does below: from index 2 past the gone 1 to 0.
    viewer.Step(0);
    EXPECT_EQ(viewer.Current(), 0) << "back past B to A";
    viewer.Step(-1);
    EXPECT_EQ(viewer.Current(), 3) << "wraps to D";
    // Stepping has to switch the view it leaves off as well as the new one on, or two cameras
    // would be active together.
    EXPECT_TRUE(cameras[3]->m_camera->ActiveSelf());
    EXPECT_FALSE(cameras[0]->m_camera->ActiveSelf());
    viewer.Toggle();
    EXPECT_FALSE(viewer.Open());
    EXPECT_FALSE(cameras[3]->m_camera->ActiveSelf());
    // Closing must give the player control back, or the player would stay stuck after leaving the
    // cameras.
    EXPECT_FALSE(player->locked);
}

// ---- the pictures' effects in sequence ----

struct EffectsCase {
    const char* name;
    std::vector<PictureEffectType> read; // pictures read, in order
    bool withEnemies;
    // The value of summoned also steers the test: when it is false, the loop clears searchPlayer
    // after every picture; when it is true, the summons is left standing for the final check.
    bool alwaysSee, unlimited, summoned; // at the end
    int pills;
    PictureEffectType current;
};
void PrintTo(const EffectsCase& c, std::ostream* os) { *os << c.name; }

class EffectsInSequence : public ViewsParts, public ::testing::WithParamInterface<EffectsCase> {};

// Always-see and unlimited stamina last until the next picture is read. Pills and a summons happen
// once, and a later picture does not take the pills back.
TEST_P(EffectsInSequence, EachPictureEndsTheLastingEffectBeforeIt) {
    using E = PictureEffectType;
    const EffectsCase& c = GetParam();
    // Both branches name the vector type because a bare braced list cannot be an operand of the
    // conditional operator.
    Build(c.withEnemies ? std::vector<Vec3>{{4, 0, 0}, {8, 0, 0}} : std::vector<Vec3>{}, 0);
    int pills = 0;
    // The effects hand pills out through this callback, so the sum shows how many were granted
    // over the whole sequence.
    PictureEffects effects(*owner, {player, enemies}, [&pills](int n) { pills += n; });
    for (E e : c.read) {
        effects.Apply(e);
        for (Enemy* enemy : Alive(enemies)) // a summons answered, then forgotten for the next read
            if (!c.summoned) enemy->searchPlayer = false;
    }
    EXPECT_EQ(effects.Current(), c.current);
    EXPECT_EQ(player->m_unlimitedStamina, c.unlimited);
    EXPECT_EQ(pills, c.pills);
    // With no enemies the loop body never runs, and such a row checks just the current effect, the
    // stamina and the pills.
    for (Enemy* enemy : Alive(enemies)) {
        EXPECT_EQ(enemy->alwaysSeePlayer, c.alwaysSee);
        EXPECT_EQ(enemy->searchPlayer, c.summoned);
    }
}

using E = PictureEffectType;
// The bools stand in the order withEnemies, alwaysSee, unlimited, summoned. Reading always-see
// twice must leave it on, so ending the old effect has to come before starting the new one. The
// value 9 still ends the stamina before it and is reported as the current effect.
INSTANTIATE_TEST_SUITE_P(
    Table, EffectsInSequence,
    ::testing::Values(
        EffectsCase{"AlwaysSeeThenNothing", {E::EnemyAlwaysSeePlayer, E::Null}, true, false, false, false, 0, E::Null},
        EffectsCase{"StaminaThenSummons", {E::UnlimitedStamina, E::EnemyCall}, true, false, false, true, 0, E::EnemyCall},
        EffectsCase{"SameLastingTwiceStaysOn", {E::EnemyAlwaysSeePlayer, E::EnemyAlwaysSeePlayer}, true, true, false,
                    false, 0, E::EnemyAlwaysSeePlayer},
        EffectsCase{"PillsStayWhenStaminaFollows", {E::AddEyePills, E::UnlimitedStamina}, true, false, true, false, 1,
                    E::UnlimitedStamina},
        EffectsCase{"NoEnemiesOnlyTheEffectChanges", {E::EnemyCall, E::EnemyAlwaysSeePlayer}, false, false, false, false,
                    0, E::EnemyAlwaysSeePlayer},
        EffectsCase{"AnUnknownValueIsKeptAndDoesNothing", {E::UnlimitedStamina, E(9)}, true, false, false, false, 0,
                    E(9)}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace dr::test
