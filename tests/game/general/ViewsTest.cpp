// The player's two other ways of seeing: through the nearest enemy's eyes for the time an eye
// pill lasts, and the security cameras of the building, one after another.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/ClipPlayer.h"
#include "engine/audio/Audio.h"
#include "engine/core/Object.h"
#include "engine/input/VirtualInput.h"
#include "engine/level/LevelGeometry.h"
#include "engine/scene/Camera.h"
#include "engine/ui/Ui.h"
#include "game/enemy/Enemy.h"
#include "game/general/GameControll.h"
#include "game/interact/videcam/SecurityComputer.h"
#include "game/interact/videcam/Videcam.h"
#include "game/player/PlayerController.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/Rows.h"

namespace dr::test {
namespace {

// Drives a GameControll through its two views and checks after each call what is drawn, which
// panels show, whether the player is locked and which sounds were asked for. Build comes first in
// nearly every test: it opens a JSON scene, fills the pointers the helpers read, gets past the
// intro and then installs the silent audio device, so the records start without the intro's
// sounds. The tests move time on with Frames, in steps of 0.125 s where the watch budget is
// counted. The last test skips Build and opens Level1 itself.
constexpr const char* kOnSound = "sounds/switch.wav";
constexpr const char* kOffSound = "sounds/unlock.wav";
constexpr const char* kChangeSound = "sounds/camera.wav";

struct Sound {
    std::string clip;
    Vec3 position;
};

// The shipped level's building (so the player has a floor to walk on), a controller with its
// HUD panels, a player at the start marker in the lobby, three enemies of mode 0 and `cameras`
// security cameras named A, B, C, ... in scene order.
class ViewsTest : public EngineFixture {
protected:
    // These point into the open scene, which owns the objects. Build sets them, and they are good
    // only until another scene is opened.
    GameControll* game = nullptr;
    PlayerController* player = nullptr;
    Object* hud = nullptr;
    Object* eyesPanel = nullptr;
    Object* camPanel = nullptr;
    Text* roomName = nullptr;

    // The enemies stand around the lobby: Far 10 units north of the player, Near 4 north and
    // Tie 4 east (as near as Near, later in the list).
    void Build(int cameras = 3, int pills = 2, float maxWatchTime = 0.5f) {
        // Camera i stands at x = 20 + 4i, so A is at 20, B at 24 and C at 28. The spacing lets a
        // sound's position tell which camera it was played at. With 0 cameras the string stays
        // empty and the scene gets an empty children list.
        std::string cams;
        for (int i = 0; i < cameras; ++i) {
            const std::string name(1, static_cast<char>('A' + i));
            cams += std::string(i ? "," : "") + R"({"name": ")" + name + R"(", "position": [)" +
                    std::to_string(20 + 4 * i) + R"(, 2.6, 30], "components": [
                {"class": "Videcam", "fields": {"m_camera": "Cameras/)" + name + R"(/View", "m_cameraRoonName": "Room )" + name + R"("}} ],
                "children": [ {"name": "View", "active": false, "components": [ {"class": "Camera"} ]} ]})";
        }
        // Whole enemies (a scene refuses one without its agent, animator and patrol points) that
        // stay where they are put: the agent is off and they look nowhere.
        auto enemyAt = [](const std::string& name, const char* position) {
            // One child serves as head camera, head and kill position. It starts inactive, so a
            // head camera that is drawn was switched on by the game.
            const std::string eyes = "Enemies/" + name + "/Eyes";
            return R"({"name": ")" + name + R"(", "tag": "Enemy", "layer": 8, "position": )" + position + R"(,
                "components": [ {"class": "NavAgent", "enabled": false}, {"class": "Animator"},
                  {"class": "AudioSource", "fields": {"playOnAwake": false}},
                  {"class": "Enemy", "fields": {"m_enemyHeadCamera": ")" + eyes + R"(", "head": ")" + eyes +
                   R"(", "playerKillPos": ")" + eyes + R"(", "enemyFOV": [179, 180], "seeDistance": 0}} ],
                "children": [ {"name": "Eyes", "active": false, "components": [ {"class": "Camera"} ]} ]})";
        };
        // Paths in the fields tie the parts together, so renaming an object means changing each
        // field that names it. The order of m_enemys matters: Near (z 13) and Tie (x 11) are both
        // 4 units from a player at x 7, z 9, and the tests expect the earlier one to win.
        OpenJson(R"({"objects": [
            {"name": "Level", "components": [ {"class": "LevelGeometry", "fields": {"plan": "levels/level1.plan"}} ]},
            {"name": "Canvas", "children": [
                {"name": "HUD", "children": [ {"name": "Pills", "components": [ {"class": "Text"} ]} ]},
                {"name": "Eyes", "active": false},
                {"name": "Cams", "active": false, "children": [ {"name": "RoomName", "components": [ {"class": "Text"} ]} ]} ]},
            {"name": "GameController", "components": [ {"class": "GameControll", "fields": {
                "m_eyesPillsCountText": "Canvas/HUD/Pills",
                "m_eyesCount": )" + std::to_string(pills) + R"(,
                "m_maxWatchTime": )" + std::to_string(maxWatchTime) + R"(,
                "m_enemyModes": [ {"name": "all", "m_enemyModeId": 0,
                                   "m_enemys": ["Enemies/Far", "Enemies/Near", "Enemies/Tie"]} ],
                "m_videcamOnSound": ")" + kOnSound + R"(",
                "m_videcamOffSound": ")" + kOffSound + R"(",
                "m_videcamChangeSound": ")" + kChangeSound + R"(",
                "videcamControllPanel": "Canvas/Cams",
                "m_videcamRoomNameText": "Canvas/Cams/RoomName",
                "enemyEyesControllPanel": "Canvas/Eyes",
                "gameControllPanel": "Canvas/HUD" }} ]},
            {"name": "Player", "tag": "Player", "components": [
                {"class": "PlaceAtMarker", "fields": {"marker": "player_start", "offset": [0, 1, 0]}},
                {"class": "CharacterController", "fields": {"height": 1.8, "radius": 0.35}},
                {"class": "PlayerController", "fields": {"cameraTransform": "Player/Camera", "walkSpeed": 2.5,
                                                         "obstacleLayers": 1}} ],
              "children": [ {"name": "Camera", "position": [0, 0.7, 0], "components": [ {"class": "Camera"} ]} ]},
            {"name": "Enemies", "children": [ )" +
                 enemyAt("Far", "[7, 1, 19]") + "," + enemyAt("Near", "[7, 1, 13]") + "," + enemyAt("Tie", "[11, 1, 9]") +
                 R"( ]},
            {"name": "WayPoints", "components": [ {"class": "WayPoints"} ],
              "children": [ {"name": "P0", "position": [7, 1, 19]}, {"name": "P1", "position": [7, 1, 19]} ]},
            {"name": "Cameras", "children": [ )" + cams + R"( ]} ]})");
        game = scene().FindPath("GameController")->GetComponent<GameControll>();
        player = scene().FindPath("Player")->GetComponent<PlayerController>();
        hud = scene().FindPath("Canvas/HUD");
        eyesPanel = scene().FindPath("Canvas/Eyes");
        camPanel = scene().FindPath("Canvas/Cams");
        roomName = scene().FindPath("Canvas/Cams/RoomName")->GetComponent<Text>();
        // The intro ends: the player is free and the enemies are in the building.
        game->SkipCutscene();
        // SkipCutscene alone is not taken as the end of the intro; these frames let it finish, and
        // the assertion below stops Build if the player is still locked by then.
        Frames(70);
        ASSERT_FALSE(player->locked);
        Audio::UseDevice(std::make_unique<SilentAudioDevice>()); // records every sound asked for
    }

    Object* PlayerCamera() { return scene().FindPath("Player/Camera"); }
    Object* HeadCamera(const std::string& enemy) { return scene().FindPath("Enemies/" + enemy + "/Eyes"); }
    Object* CameraView(char name) { return scene().FindPath(std::string("Cameras/") + name + "/View"); }
    Vec3 CameraPosition(char name) { return scene().FindPath(std::string("Cameras/") + name)->Position(); }

    // The head cameras drawn now, by enemy name.
    std::vector<std::string> ShownHeadCameras() {
        // The names come out in this fixed order whatever the game did, so the result can be
        // compared with a plain list. ActiveInHierarchy also takes a switched-off parent into
        // account.
        std::vector<std::string> out;
        for (const char* e : {"Far", "Near", "Tie"})
            if (HeadCamera(e)->ActiveInHierarchy()) out.push_back(e);
        return out;
    }
    // The security cameras drawn now, by name.
    std::string ShownSecurityCameras() {
        // The one-letter names are joined in scene order: "A" means that camera and no other, "AB"
        // would mean two drawn at once, and an empty string none.
        std::string out;
        for (Videcam* v : scene().FindAll<Videcam>())
            if (v->m_camera->ActiveInHierarchy()) out += v->GetObject().Name();
        return out;
    }
    // The viewer's sounds the device was asked for since the last call (one frame is run so the
    // scene's audio hands them over).
    std::vector<Sound> TakeSounds() {
        Frames(1);
        std::vector<Sound> out;
        // Other clips, such as those of the enemies or the player, are passed over, so the counts
        // in the tests concern the viewer alone.
        for (const auto& r : Audio::Silent()->Records())
            if (r.clip == kOnSound || r.clip == kOffSound || r.clip == kChangeSound) {
                EXPECT_EQ(r.source, "") << r.clip << " is a free-standing sound";
                out.push_back({r.clip, r.position});
            }
        // Clearing here is what makes the next call return new sounds only. Tests also call
        // TakeSounds just to throw away what came before the step they check.
        Audio::Silent()->ClearRecords();
        return out;
    }
    void ExpectOneSound(const char* clip, const Vec3& at) {
        // This empties the records, so a second check of the same sound would find nothing. A
        // wrong count returns before sounds[0] is read.
        auto sounds = TakeSounds();
        ASSERT_EQ(sounds.size(), 1u) << clip;
        EXPECT_EQ(sounds[0].clip, clip);
        EXPECT_LT(glm::distance(sounds[0].position, at), 1e-4f) << clip;
    }

    // The player's own view and controls are back.
    void ExpectPlayerView() {
        // The lock is left to the caller, because a catch brings this view back while the player
        // stays locked.
        EXPECT_TRUE(PlayerCamera()->ActiveInHierarchy());
        EXPECT_TRUE(hud->ActiveSelf());
        EXPECT_FALSE(eyesPanel->ActiveSelf());
        EXPECT_FALSE(camPanel->ActiveSelf());
        EXPECT_TRUE(ShownHeadCameras().empty());
        EXPECT_EQ(ShownSecurityCameras(), "");
    }
    void ExpectEnemyView(const std::string& enemy) {
        EXPECT_TRUE(game->IsWatchingEnemyEyes());
        EXPECT_TRUE(player->locked);
        EXPECT_FALSE(PlayerCamera()->ActiveInHierarchy());
        EXPECT_FALSE(hud->ActiveSelf());
        EXPECT_TRUE(eyesPanel->ActiveSelf());
        // Comparing the whole list also proves that no second head camera is left on.
        EXPECT_EQ(ShownHeadCameras(), std::vector<std::string>{enemy});
    }
};

// ---- enemy eyes ------------------------------------------------------------------------------

TEST_F(ViewsTest, EyesOpenThroughTheNearestEnemyAtTheCostOfOnePill) {
    Build();
    game->SetEnemyEyes();
    ExpectEnemyView("Near"); // Tie is as near, but later in the list
    EXPECT_EQ(game->m_eyesCount, 1);
    // The counter's text follows m_eyesCount in a frame, not in the call itself, so one has to run
    // before it is read.
    Frames(1);
    EXPECT_EQ(scene().FindPath("Canvas/HUD/Pills")->GetComponent<Text>()->text, "1");

    // The same call opens and closes. Of the two pills Build gives, the first opening takes one,
    // closing neither takes nor returns any, and the second opening takes the last.
    game->SetEnemyEyes(); // closed early: the pill is gone
    EXPECT_FALSE(game->IsWatchingEnemyEyes());
    EXPECT_FALSE(player->locked);
    ExpectPlayerView();
    EXPECT_EQ(game->m_eyesCount, 1);

    // The next opening has the whole budget again.
    Frames(1, 0.125f);
    game->SetEnemyEyes();
    // Read before any frame runs, so 0 shows that nothing of the earlier watching was carried
    // over.
    EXPECT_EQ(game->WatchTime(), 0.f);
    EXPECT_EQ(game->m_eyesCount, 0);
    ExpectEnemyView("Near");
}

TEST_F(ViewsTest, EyesWithoutAPillStayShut) {
    Build(3, 0);
    // The refusal must come before anything is switched: neither the lock nor the panels may
    // change, and the count must not drop below 0.
    game->SetEnemyEyes();
    EXPECT_FALSE(game->IsWatchingEnemyEyes());
    EXPECT_FALSE(player->locked);
    EXPECT_EQ(game->m_eyesCount, 0);
    ExpectPlayerView();
}

struct BudgetRow {
    const char* name;
    float maxWatchTime;
    int framesOpen; // frames the view is still open after the one it opened before
    float reached;  // the watch time at the end of the last of them
};
void PrintTo(const BudgetRow& r, std::ostream* os) { *os << r.name; }

class EyesBudgetTest : public ViewsTest, public ::testing::WithParamInterface<BudgetRow> {};

// Frames of 0.125 s (exact in binary): the time grows to the budget, and the frame after it has
// been reached closes the view.
TEST_P(EyesBudgetTest, ClosesByItselfInTheFrameAfterTheBudgetIsReached) {
    const BudgetRow& row = GetParam();
    Build(3, 1, row.maxWatchTime);
    game->SetEnemyEyes();
    // The view must survive each of these frames, so closing a frame early fails here and closing
    // a frame late fails after the loop.
    for (int i = 0; i < row.framesOpen; ++i) {
        Frames(1, 0.125f);
        ASSERT_TRUE(game->IsWatchingEnemyEyes()) << "frame " << i + 1;
    }
    EXPECT_FLOAT_EQ(game->WatchTime(), row.reached);
    Frames(1, 0.125f);
    EXPECT_FALSE(game->IsWatchingEnemyEyes());
    EXPECT_FALSE(player->locked);
    // Closing puts the time back to 0, so the value reached has to be read before the closing
    // frame.
    EXPECT_EQ(game->WatchTime(), 0.f);
    ExpectPlayerView();
}

// With 0.5 the time goes 0.125, 0.25, 0.375, 0.5 and the fifth frame closes. With 0.3 it passes
// the budget at 0.375 in the third frame and the fourth closes, so the time may overshoot by part
// of a frame. With 0 the first frame closes, yet the view does open.
const BudgetRow kBudgets[] = {
    {"half a second", 0.5f, 4, 0.5f},
    {"no time at all", 0.f, 0, 0.f},
    {"between two frames", 0.3f, 3, 0.375f},
};
INSTANTIATE_TEST_SUITE_P(Table, EyesBudgetTest, ::testing::ValuesIn(kBudgets), RowName());

TEST_F(ViewsTest, ThePlayerStandsStillWhileWatchingAndWalksAfter) {
    Build(3, 1, 1.f);
    // The axis is held forward for the whole test, so it is the lock that keeps the player still,
    // not a lack of input.
    engine.Input().SetFallbackAxis("Vertical", 1.f);
    game->SetEnemyEyes();
    const Vec3 before = player->GetObject().Position();
    Frames(4, 0.125f);
    EXPECT_TRUE(game->IsWatchingEnemyEyes());
    EXPECT_LT(glm::distance(player->GetObject().Position(), before), 1e-4f);
    // The budget of 1 s is eight frames. Four are spent, four more reach it and the fifth closes
    // the view.
    Frames(5, 0.125f); // the budget runs out
    ASSERT_FALSE(game->IsWatchingEnemyEyes());
    // Half a second at walkSpeed 2.5 is about 1.25 units, so the 0.5 asked for below leaves a wide
    // margin.
    Frames(4, 0.125f);
    EXPECT_GT(player->GetObject().Position().z - before.z, 0.5f) << "walks north again";
}

TEST_F(ViewsTest, APausedGameDoesNotSpendTheBudget) {
    Build(3, 1, 0.5f);
    game->SetEnemyEyes();
    Frames(2, 0.125f);
    game->PauseGame();
    // 2.5 s pass here, five times the budget, while the watch time has to stay at the 0.25 s of
    // the two frames before the pause.
    Frames(20, 0.125f);
    EXPECT_TRUE(game->IsWatchingEnemyEyes());
    EXPECT_FLOAT_EQ(game->WatchTime(), 0.25f);
    game->PauseGame(); // resuming frees the player, the view stays until its time is up
    // These two frames bring the time from 0.25 to 0.5, which is the budget but not yet the end;
    // the view closes in the next one.
    Frames(2, 0.125f);
    EXPECT_TRUE(game->IsWatchingEnemyEyes());
    Frames(1, 0.125f);
    EXPECT_FALSE(game->IsWatchingEnemyEyes());
}

TEST_F(ViewsTest, EyesControlWhileLockedForAnotherReasonFreesThePlayerAndKeepsThePill) {
    Build();
    game->PauseGame();
    ASSERT_TRUE(player->locked);
    // The Eyes control has three outcomes: it closes an open view, opens one for a free player
    // with a pill, and for a player locked by something else, here the pause, it only lifts the
    // lock. That last case must not cost a pill.
    game->SetEnemyEyes();
    EXPECT_FALSE(game->IsWatchingEnemyEyes());
    EXPECT_FALSE(player->locked);
    EXPECT_EQ(game->m_eyesCount, 2);
    ExpectPlayerView();
}

TEST_F(ViewsTest, ACatchClosesBothViews) {
    Build();
    game->SetEnemyEyes();
    ASSERT_TRUE(game->IsWatchingEnemyEyes());
    // No frame runs between the catch and the checks, so the view has to be closed within the
    // call. Closing it normally frees the player, so the lock must be set after that.
    player->CatchPlayer(1);
    EXPECT_FALSE(game->IsWatchingEnemyEyes());
    ExpectPlayerView();
    EXPECT_TRUE(player->locked) << "the kill locks the player again";
    EXPECT_TRUE(TakeSounds().empty()) << "the camera viewer was not open";
}

TEST_F(ViewsTest, ACatchClosesTheCameraViewerWithItsOffSound) {
    Build();
    game->SetSecurityCameras();
    game->SetSecurityCamerasChange(1);
    // Drops the on and change sounds, so that the single sound expected below can only come from
    // the catch.
    TakeSounds();
    player->CatchPlayer(1);
    EXPECT_FALSE(game->IsWatchingVidecams());
    ExpectPlayerView();
    // The viewer's off sound is played at the player, whereas its on and change sounds are played
    // at the camera shown.
    ExpectOneSound(kOffSound, player->GetObject().Position());
}

// ---- security cameras ------------------------------------------------------------------------

TEST_F(ViewsTest, TheViewerOpensOnTheFirstCameraAndClosesBackToThePlayer) {
    Build();
    game->SetSecurityCameras();
    EXPECT_TRUE(game->IsWatchingVidecams());
    EXPECT_TRUE(player->locked);
    EXPECT_FALSE(PlayerCamera()->ActiveInHierarchy());
    EXPECT_FALSE(hud->ActiveSelf());
    EXPECT_TRUE(camPanel->ActiveSelf());
    EXPECT_EQ(ShownSecurityCameras(), "A");
    // The game puts "Camera " in front of m_cameraRoonName, which Build set to "Room A".
    EXPECT_EQ(roomName->text, "Camera Room A");
    ExpectOneSound(kOnSound, CameraPosition('A'));

    game->SetSecurityCameras();
    EXPECT_FALSE(game->IsWatchingVidecams());
    EXPECT_FALSE(player->locked);
    ExpectPlayerView();
    ExpectOneSound(kOffSound, player->GetObject().Position());
}

// steps are passed one by one to SetSecurityCamerasChange, starting from camera A, and shown is
// the letter of the camera expected at the end.
struct StepRow {
    const char* name;
    std::vector<int> steps;
    char shown;
};
void PrintTo(const StepRow& r, std::ostream* os) { *os << r.name; }

class CameraStepTest : public ViewsTest, public ::testing::WithParamInterface<StepRow> {};

TEST_P(CameraStepTest, StepsWrapAroundBothEnds) {
    const StepRow& row = GetParam();
    Build(3);
    game->SetSecurityCameras();
    // Throws away the on sound, or the first step would find two sounds instead of one.
    TakeSounds();
    for (int step : row.steps) {
        game->SetSecurityCamerasChange(step);
        // CurrentVidecam counts from 0 in scene order, the order in which Build handed out the
        // letters, so index 2 is C.
        const char name = static_cast<char>('A' + game->CurrentVidecam());
        ExpectOneSound(kChangeSound, CameraPosition(name)); // played at the camera shown
    }
    EXPECT_EQ(ShownSecurityCameras(), std::string(1, row.shown));
    EXPECT_EQ(roomName->text, std::string("Camera Room ") + row.shown);
    EXPECT_TRUE(game->IsWatchingVidecams());
}

// Only the direction of a step counts, not its size, and 0 counts as backwards. From A, {1, 1, 0}
// goes B, C, B. {-5, -1, 7} goes back to C, back to B and on to C; moving by the full amounts
// would end on B instead.
const StepRow kSteps[] = {
    {"next", {1}, 'B'},
    {"next from the last wraps to the first", {1, 1, 1}, 'A'},
    {"previous from the first wraps to the last", {-1}, 'C'},
    {"step 0 goes back", {1, 1, 0}, 'B'},
    {"back and forth", {-5, -1, 7}, 'C'},
};
INSTANTIATE_TEST_SUITE_P(Table, CameraStepTest, ::testing::ValuesIn(kSteps), RowName());

TEST_F(ViewsTest, ReopeningStartsAgainAtTheFirstCamera) {
    Build(3);
    game->SetSecurityCameras();
    game->SetSecurityCamerasChange(1);
    game->SetSecurityCamerasChange(1);
    ASSERT_EQ(ShownSecurityCameras(), "C");
    // Closing forgets the position: the viewer was on C, and the next opening shows A with A's
    // room name.
    game->SetSecurityCameras();
    EXPECT_EQ(ShownSecurityCameras(), "");
    game->SetSecurityCameras();
    EXPECT_EQ(ShownSecurityCameras(), "A");
    EXPECT_EQ(roomName->text, "Camera Room A");
}

TEST_F(ViewsTest, WithOneCameraStepsOnlyPlayTheChangeSound) {
    Build(1);
    game->SetSecurityCameras();
    TakeSounds();
    // With a single camera both directions wrap onto it, so it must still be on after being left
    // and entered in the same call.
    game->SetSecurityCamerasChange(1);
    game->SetSecurityCamerasChange(-1);
    EXPECT_EQ(ShownSecurityCameras(), "A");
    EXPECT_EQ(game->CurrentVidecam(), 0);
    EXPECT_EQ(roomName->text, "Camera Room A");
    // No frame ran between the two steps, so both sounds are handed over together in the frame
    // this call runs.
    auto sounds = TakeSounds();
    ASSERT_EQ(sounds.size(), 2u);
    for (const Sound& s : sounds) {
        EXPECT_EQ(s.clip, kChangeSound);
        EXPECT_LT(glm::distance(s.position, CameraPosition('A')), 1e-4f);
    }
}

TEST_F(ViewsTest, TheViewerIsRefusedInALevelWithoutCameras) {
    Build(0);
    game->SetSecurityCameras();
    EXPECT_FALSE(game->IsWatchingVidecams());
    // A refused viewer must not leave the player locked, since there would be no view to close.
    EXPECT_FALSE(player->locked);
    EXPECT_TRUE(TakeSounds().empty());
}

TEST_F(ViewsTest, TheViewerIsRefusedWhileThePlayerIsLocked) {
    Build(3);
    game->PauseGame();
    // Unlike the Eyes control, the viewer is refused here for a locked player. The second half
    // repeats this with the enemy's view as the reason for the lock, and that view must stay open.
    game->SetSecurityCameras();
    EXPECT_FALSE(game->IsWatchingVidecams());
    game->PauseGame();
    game->SetEnemyEyes();
    game->SetSecurityCameras();
    EXPECT_FALSE(game->IsWatchingVidecams());
    EXPECT_EQ(ShownSecurityCameras(), "");
    EXPECT_TRUE(game->IsWatchingEnemyEyes());
    EXPECT_TRUE(TakeSounds().empty());
}

// ---- the shipped level ---------------------------------------------------------------------------

// A room's name in the plan ("exit_hall") as the viewer shows it ("Exit hall").
std::string Shown(std::string room) {
    for (char& ch : room)
        if (ch == '_') ch = ' ';
    // toupper is undefined for a negative char, hence the cast. An empty name is left alone, as it
    // has no first letter.
    if (!room.empty()) room[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(room[0])));
    return room;
}

TEST_F(ViewsTest, Level1sCamerasEachNameTheRoomTheyFilmAndStepRoundInOrder) {
    // Installed before the level opens, so the records hold its sounds from the start. The helpers
    // that filter by the fixture's clips are not used here, as Level1 names its own.
    Audio::UseDevice(std::make_unique<SilentAudioDevice>());
    ASSERT_TRUE(engine.Scenes().OpenNow("Level1")) << testing::PrintToString(Log::History());
    // Only game is set in this test. The other fixture pointers stay null, so ExpectPlayerView and
    // ExpectEnemyView cannot be used.
    game = scene().FindPath("GameController")->GetComponent<GameControll>();
    const LevelPlan& plan = scene().FindPath("Level")->GetComponent<LevelGeometry>()->Plan();
    std::vector<Videcam*> cams = scene().FindAll<Videcam>();
    ASSERT_EQ(cams.size(), 4u);
    std::vector<std::string> names;
    for (Videcam* v : cams) {
        int column = 0, row = 0;
        ASSERT_TRUE(plan.CellOf(v->GetObject().Position(), column, row)) << v->GetObject().Path();
        std::string room;
        // The first room in the plan that contains the cell wins. A camera outside every room
        // leaves the name empty and fails the comparison unless its own name is empty too.
        for (const LevelRoom& r : plan.rooms)
            if (r.ContainsCell(column, row) && room.empty()) room = r.name;
        EXPECT_EQ(v->m_cameraRoonName, Shown(room)) << v->GetObject().Path();
        ASSERT_NE(v->m_camera, nullptr);
        EXPECT_NE(v->m_camera->GetComponent<Camera>(), nullptr);
        EXPECT_FALSE(v->m_camera->ActiveInHierarchy()) << "off until watched";
        // Gathered in FindAll order; the loop further down relies on the viewer stepping through
        // the cameras in the same order.
        names.push_back("Camera " + v->m_cameraRoonName);
    }
    Object* computer = scene().FindPath("SecurityComputer");
    ASSERT_NE(computer, nullptr);
    EXPECT_NE(computer->GetComponent<SecurityComputer>(), nullptr);
    EXPECT_EQ(computer->Tag(), "Interact");

    game->SkipCutscene();
    Frames(70);
    game->SetSecurityCameras();
    Text* roomText = scene().FindPath("Canvas/VidecamPanel/RoomName")->GetComponent<Text>();
    // The bound is inclusive to cover the wrap: with four cameras the indices are 0, 1, 2, 3 and 0
    // again.
    for (size_t i = 0; i <= cams.size(); ++i) {
        const size_t at = i % cams.size();
        EXPECT_EQ(roomText->text, names[at]) << "step " << i;
        EXPECT_TRUE(cams[at]->m_camera->ActiveInHierarchy()) << "step " << i;
        EXPECT_EQ(Camera::Main(scene()), cams[at]->m_camera->GetComponent<Camera>()) << "what the screen shows";
        game->SetSecurityCamerasChange(1);
    }
    // The loop stepped five times, once more after its last check, so the viewer is on index 1.
    // Two steps back lead to 0 and then round to 3, the last camera.
    game->SetSecurityCamerasChange(-1);
    game->SetSecurityCamerasChange(-1);
    EXPECT_EQ(roomText->text, names.back()) << "back past the first";

    // The sounds are the level's own.
    const auto& records = Audio::Silent()->Records();
    // Reads records at each call, so it also sees sounds added by frames run later. It asks
    // whether a clip was ever played, not how often.
    auto played = [&](const char* clip) {
        for (const auto& r : records)
            if (r.clip == clip) return true;
        return false;
    };
    Frames(1);
    EXPECT_TRUE(played("sounds/videcam_on.wav"));
    EXPECT_TRUE(played("sounds/videcam_change.wav"));
    // Closes the viewer, which also frees the player; the Eyes control at the end needs that,
    // since a locked player would only be freed by it.
    game->SetSecurityCameras();
    Frames(1);
    EXPECT_TRUE(played("sounds/videcam_off.wav"));

    // A pill taken shows on the HUD's counter with a flash of its icon, and the Eyes control
    // looks through the Stalker's eyes.
    game->AddEyePills(1);
    Frames(1);
    // A count of 1 after adding one pill means the level starts with none, so the opening below
    // spends the pill just taken.
    EXPECT_EQ(scene().FindPath("Canvas/HUD/EyePills")->GetComponent<Text>()->text, "1");
    EXPECT_TRUE(scene().FindPath("Canvas/HUD/EyePillsIcon")->GetComponent<ClipPlayer>()->IsPlaying("PillsAdded"));
    Object* eyes = scene().FindPath("Enemies/Stalker/Eyes");
    ASSERT_NE(eyes, nullptr);
    game->SetEnemyEyes();
    EXPECT_TRUE(eyes->ActiveInHierarchy());
    EXPECT_EQ(Camera::Main(scene()), eyes->GetComponent<Camera>());
    EXPECT_FALSE(scene().FindPath("Canvas/HUD")->ActiveSelf());
    EXPECT_TRUE(scene().FindPath("Canvas/EnemyEyesPanel")->ActiveSelf());
}

} // namespace
} // namespace dr::test
