// The game as the program and the autoplayer see it, on the shipped Level1: the phase and panels,
// the doors as the plan orders them, the two queries, and the state hash.
#include <gtest/gtest.h>

#include "engine/core/Object.h"
#include "engine/level/LevelPlan.h"
#include "engine/nav/NavComponents.h"
#include "engine/prefs/Prefs.h"
#include "game/enemy/Enemy.h"
#include "game/general/GameControll.h"
#include "game/observe/RunView.h"
#include "tests/support/EngineFixture.h"

namespace dr::test {
namespace {

// Opens the shipped Level1 and reads it back through a RunView, checking that the view reports the
// phase, doors, ways, lines of sight and state hash the running scene really has. One view, made
// before any scene is open, serves the whole test and follows the engine through the load. Tests
// call OpenLevel before they ask for cells or doors, since those come from the loaded plan.
// Expected cells and door names are tied to the shipped level, so a change to its plan has to be
// carried over here.
class RunViewTest : public EngineFixture {
protected:
    // On failure the log history is printed, as the reason for a failed load is found there. Two
    // frames run before a test looks at the level.
    void OpenLevel() {
        ASSERT_TRUE(engine.Scenes().OpenNow("Level1")) << testing::PrintToString(Log::History());
        Frames(2);
    }
    // Dereferences the plan, so it may be called only after OpenLevel.
    Vec3 Cell(int col, int row) { return view->Plan()->CellCentre(col, row); }

    // Built with the fixture, after the base class that holds the engine, and destroyed before it.
    std::unique_ptr<RunView> view = ViewOfRun(engine);
};

TEST_F(RunViewTest, ThePhaseAndThePanelsButtonsFollowTheRun) {
    EXPECT_EQ(view->Phase(), RunPhase::None) << "nothing open";
    OpenLevel();
    EXPECT_EQ(view->Phase(), RunPhase::Intro);
    EXPECT_FALSE(view->IntroDone());
    bool skip = false;
    // The button counts only with a rectangle of some width and height; a Skip with an empty
    // rectangle fails the test.
    for (const ButtonView& b : view->Buttons())
        if (b.name == "Skip" && b.panel == Panel::Intro) skip = b.rect.width > 0.f && b.rect.height > 0.f;
    EXPECT_TRUE(skip) << "the intro's Skip, with its place on screen";
    scene().FindFirst<GameControll>()->SkipCutscene();
    Frames(2);
    EXPECT_EQ(view->Phase(), RunPhase::Playing);
    EXPECT_GT(view->PicturesNeeded(), 0);
    EXPECT_EQ(view->PicturesFound(), 0);
    ASSERT_NE(view->Player(), nullptr);
    int pictures = 0;
    // Each bool adds 0 or 1, so this counts the pictures still lying in the level. There must be
    // at least as many as the run asks for.
    for (const ItemView& i : view->Items()) pictures += i.picture && !i.carried;
    EXPECT_GE(pictures, view->PicturesNeeded());
}

TEST_F(RunViewTest, TheDoorsComeInThePlansOrderWithWhatTheyAre) {
    OpenLevel();
    struct Row {
        const char* name;
        DoorKind kind;
        bool locked, jammed, powered;
    };
    // The order matters: row i is compared with door i of the view.
    const Row rows[] = {
        {"door_jammed", DoorKind::Automatic, false, true, true},
        {"door_key", DoorKind::Automatic, true, false, true},
        {"door_plain", DoorKind::Plain, false, false, true},
        {"door_power", DoorKind::Automatic, false, false, false},
    };
    const std::vector<DoorView> doors = view->Doors();
    // An ASSERT, because the loop below indexes the rows by the doors' count.
    ASSERT_EQ(doors.size(), std::size(rows));
    for (size_t i = 0; i < doors.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(doors[i].name, rows[i].name);
        EXPECT_EQ(doors[i].kind, rows[i].kind);
        EXPECT_EQ(doors[i].locked, rows[i].locked);
        EXPECT_EQ(doors[i].jammed, rows[i].jammed);
        EXPECT_EQ(doors[i].powered, rows[i].powered);
        EXPECT_FALSE(doors[i].open);
        EXPECT_NE(doors[i].id, 0u);
        // Measured on the floor plane only; the height of the centre and of the door do not count.
        EXPECT_LT(glm::length(Vec2(doors[i].centre.x - doors[i].position.x, doors[i].centre.z - doors[i].position.z)), 1.5f)
            << "the door stands in its opening";
    }
    // Index 1 is door_key, the one locked row of the table.
    EXPECT_GE(doors[1].keyId, 0) << "the locked door names its key";
}

TEST_F(RunViewTest, AWayForACrawlingPlayerGoesThroughTheDuctAndAStandingOneNot) {
    OpenLevel();
    // From the storage room to the archive, every door shut: only the crawl duct joins them.
    const Vec3 from = Cell(2, 5), to = Cell(10, 5);
    // One byte for each door, in the order of Doors(): 0 is shut, 1 is open.
    const std::vector<uint8_t> shut(view->Doors().size(), 0);
    struct Row {
        const char* name;
        Gait gait;
        std::vector<uint8_t> doors;
        bool arrives;
    };
    const Row rows[] = {
        {"crawling, doors shut: through the duct", Gait::Crawl, shut, true},
        {"walking, doors shut: no way", Gait::Walk, shut, false},
        {"walking, doors open: round by the corridor", Gait::Walk, std::vector<uint8_t>(shut.size(), 1), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<Vec3> way = view->FindPath(from, to, row.gait, row.doors);
        // A way arrives when it has at least two points and ends within 0.5 of the goal on the
        // floor plane. The size is tested first, so back() is not called on an empty way.
        const bool arrives = way.size() >= 2 && glm::length(Vec2(way.back().x - to.x, way.back().z - to.z)) < 0.5f;
        EXPECT_EQ(arrives, row.arrives);
    }
}

TEST_F(RunViewTest, APlayerSeesAlongARoomButNotThroughAWall) {
    OpenLevel();
    // An offset, not a place: added to a cell's centre it gives eyes 1.6 above it.
    const Vec3 eye(0.f, 1.6f, 0.f);
    EXPECT_TRUE(view->CanSee(Cell(2, 20) + eye, Cell(2, 15) + eye)) << "along the lobby";
    EXPECT_FALSE(view->CanSee(Cell(4, 18) + eye, Cell(8, 18) + eye)) << "the wall between the lobby and the office";
}

TEST_F(RunViewTest, TheStateHashFollowsPositionsStatesAndTheStore) {
    OpenLevel();
    // No frame runs after this, so the edits below are the only changes between the hashes.
    const uint64_t before = StateHash(*view);
    EXPECT_EQ(StateHash(*view), before) << "nothing changed, the same number";
    Enemy* enemy = scene().FindAllIncludingInactive<Enemy>().at(0);
    const Vec3 p = enemy->GetObject().Position();
    enemy->GetObject().SetPosition(p + Vec3(0.001f, 0.f, 0.f));
    EXPECT_NE(StateHash(*view), before) << "an enemy a millimetre off";
    // Putting the exact position back must bring the first number back: the hash depends on the
    // present state, not on how it came about.
    enemy->GetObject().SetPosition(p);
    EXPECT_EQ(StateHash(*view), before);
    engine.GetPrefs().SetInt("XP", 5);
    EXPECT_NE(StateHash(*view), before) << "a stored value";
}

} // namespace
} // namespace dr::test
