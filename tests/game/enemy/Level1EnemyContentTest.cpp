// The shipped level's enemy content, headless: an enemy of each enemy set finds one of the
// level's interact points on its patrol and performs the action; a tin knocked off its shelf and
// the power switch summon the enemies; the corridor lamp flickers while an enemy passes under it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/ClipPlayer.h"
#include "engine/audio/Audio.h"
#include "engine/input/VirtualInput.h"
#include "engine/nav/NavComponents.h"
#include "engine/prefs/Prefs.h"
#include "game/enemy/Enemy.h"
#include "game/enemy/EnemyInteractPoint.h"
#include "game/enemy/EnemyReactionTrigger.h"
#include "game/enemy/EnemyTorch.h"
#include "engine/scene/Light.h"
#include "game/general/GameControll.h"
#include "game/helpers/PlaceAtMarker.h"
#include "game/interact/InteractObject.h"
#include "game/player/PlayerController.h"
#include "tests/support/EngineFixture.h"

namespace dr::test {
namespace {

constexpr int kMinute = 60 * 60; // frames

class Level1EnemyContentTest : public EngineFixture {
protected:
    // Level1 with the enemy set `mode`, the intro skipped and the enemies out.
    void Play(int mode) {
        engine.GetPrefs().SetInt("EnemyMode", mode);
        ASSERT_TRUE(engine.Scenes().OpenNow("Level1")) << testing::PrintToString(Log::History());
        Frames(1);
        scene().FindFirst<GameControll>()->SkipCutscene();
        Frames(90);
        ASSERT_FALSE(scene().FindAll<Enemy>().empty());
    }
    PlayerController& Player() { return *scene().FindFirst<PlayerController>(); }
    // The player out of the enemies' way: in the archive, behind its jammed door.
    void HidePlayer() { Player().GetObject().SetPosition({18, 1, 45}); }
    template <class F>
    bool RunUntilTrue(F&& done, int limit) {
        for (int i = 0; i < limit && !done(); ++i) Frames(1);
        return done();
    }
    Object& Find(const std::string& path) {
        Object* o = scene().FindPath(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
};

TEST_F(Level1EnemyContentTest, AnEnemyOfEachSetPerformsAnActionOnItsPatrol) {
    for (int mode : {0, 1}) {
        SCOPED_TRACE("enemy mode " + std::to_string(mode));
        Play(mode);
        if (HasFatalFailure()) return;
        HidePlayer();
        Enemy* actor = nullptr;
        for (int i = 0; i < 10 * kMinute && !actor; ++i) {
            Frames(1);
            for (Enemy* e : scene().FindAll<Enemy>())
                if (e->m_enemyUsingPoint) actor = e;
        }
        ASSERT_NE(actor, nullptr) << "no enemy performed an action in ten minutes";
        // Its lit torch is put away for the action; the others (walking) still carry theirs.
        for (Enemy* e : scene().FindAll<Enemy>()) {
            const EnemyTorch* torch = e->GetComponent<EnemyTorch>();
            ASSERT_NE(torch, nullptr) << e->GetObject().Path();
            ASSERT_NE(torch->m_torch, nullptr);
            EXPECT_NE(torch->m_torch->GetComponent<Light>(), nullptr);
            EXPECT_EQ(torch->IsOut(), !e->m_enemyUsingPoint) << e->GetObject().Path();
        }
        EXPECT_FALSE(Player().lockedByDying);
        const EnemyInteractPoint* point = actor->InteractPoint();
        ASSERT_NE(point, nullptr);
        EXPECT_EQ(actor->animator->GetInteger("ActionId"), point->m_enemyAnimatorActionId);
        EXPECT_FALSE(actor->agent->Enabled());
        EXPECT_LT(glm::length(actor->GetObject().Position() - point->m_enemyStartActionPoint->Position()), 1e-3f);
        // Past the middle: the prop it uses is in its hand.
        Frames(int(point->m_waitTimeToMidleEvent * 60.f) + 2);
        if (point->m_enemyHandItemId >= 0) {
            EXPECT_TRUE(actor->m_enemyHandsObjects[point->m_enemyHandItemId]->ActiveSelf());
        }
        // Past the end: back on patrol, the prop put away, and the point is never taken again.
        Frames(int((point->m_waitTimeToEndEvent - point->m_waitTimeToMidleEvent) * 60.f) + 2);
        EXPECT_FALSE(actor->m_enemyUsingPoint);
        EXPECT_EQ(actor->animator->GetInteger("ActionId"), 0);
        EXPECT_TRUE(actor->agent->Enabled());
        for (Object* prop : actor->m_enemyHandsObjects) EXPECT_FALSE(prop->ActiveSelf()) << prop->Path();
        EXPECT_TRUE(actor->GetComponent<EnemyTorch>()->IsOut()) << "the torch again after the action";
        EXPECT_TRUE(point->m_alreadyUsed);
    }
}

// The twin that turns the radio on leaves it playing; the player's use switches it off.
TEST_F(Level1EnemyContentTest, TheRadioPlaysOnceSwitchedOnUntilThePlayerSwitchesItOff) {
    Play(1);
    if (HasFatalFailure()) return;
    HidePlayer();
    auto& point = *Find("EnemyActions/RadioPoint").GetComponent<EnemyInteractPoint>();
    auto& radio = *Find("EnemyActions/Radio").GetComponent<AudioSource>();
    EXPECT_FALSE(radio.IsPlaying());
    ASSERT_TRUE(RunUntilTrue([&] { return point.m_used; }, 20 * kMinute)) << "no twin came by the radio";
    Frames(int(point.m_waitTimeToEndEvent * 60.f) + 2);
    EXPECT_TRUE(radio.IsPlaying());
    EXPECT_TRUE(point.m_used) << "used once";
    Frames(600);
    EXPECT_TRUE(radio.IsPlaying()) << "it plays on";
    Find("EnemyActions/Radio").GetComponent<InteractObject>()->Interact();
    Frames(1);
    EXPECT_FALSE(radio.IsPlaying());
}

// The noises wake once the player has left the lobby (the enemies are out by then): the tin on
// its post in the corridor, knocked by the player walking past, and the power switch call the
// enemies.
TEST_F(Level1EnemyContentTest, TheTinAndThePowerSwitchSummonTheEnemies) {
    Play(0);
    if (HasFatalFailure()) return;
    Enemy& stalker = *Find("Enemies/Stalker").GetComponent<Enemy>();
    Object& noises = Find("Noises");
    EXPECT_FALSE(noises.ActiveSelf());
    Object& player = Player().GetObject();
    // Out of the lobby's door, then east along the corridor's north side, brushing the tins on
    // their post (they reach out to z 25.45, the post to 25.54).
    player.SetPosition({7, 1, 21});
    Frames(2);
    player.SetPosition({7, 1, 23});
    ASSERT_TRUE(RunUntilTrue([&] { return noises.ActiveSelf(); }, 30));
    player.SetPosition({27.5f, 1, 25.15f});
    player.SetRotation(AngleAxis(90.f, kUp));
    stalker.GetObject().SetPosition({8, 1, 25}); // far west, facing away from the player
    stalker.GetObject().SetRotation(AngleAxis(270.f, kUp));
    Frames(2);
    Object& tin = Find("Noises/Tin");
    Object& vase = Find("Noises/Vase");
    const Vec3 before = tin.Position(), vaseBefore = vase.Position();
    Frames(60);
    ASSERT_LT(glm::length(tin.Position() - before), 0.01f) << "it stands on its post by itself";
    ASSERT_LT(glm::length(vase.Position() - vaseBefore), 0.01f) << "so does the vase";
    Audio::Silent()->ClearRecords();
    engine.Input().SetFallbackAxis("Vertical", 1.f);
    bool heard = false;
    for (int i = 0; i < 240 && !heard; ++i) {
        Frames(1);
        for (const auto& r : Audio::Silent()->Records()) heard |= r.clip == "sounds/clatter.wav";
    }
    engine.Input().SetFallbackAxis("Vertical", 0.f);
    ASSERT_TRUE(heard) << "tin at " << tin.Position().x << " " << tin.Position().y << " " << tin.Position().z
                       << ", player at " << player.Position().x << " " << player.Position().z;
    EXPECT_LT(tin.Position().y, before.y - 0.5f) << "it fell";
    EXPECT_TRUE(stalker.searchPlayer || stalker.seePlayer);
    if (!stalker.seePlayer) {
        EXPECT_LT(glm::length(stalker.SearchPosition() - tin.Position()), 1.f);
    }

    // The power switch: its use also sets the generator's summons off, to the generator room.
    HidePlayer();
    Frames(2 * kMinute); // the search ends, the stalker patrols again
    ASSERT_FALSE(stalker.seePlayer);
    Find("PowerSwitch").GetComponent<InteractObject>()->Interact();
    EXPECT_TRUE(stalker.searchPlayer);
    EXPECT_LT(glm::length(stalker.SearchPosition() - Find("Noises/Generator").Position()), 1e-3f);
}

TEST_F(Level1EnemyContentTest, TheCorridorLampFlickersWhileAnEnemyPassesUnderIt) {
    Play(0);
    if (HasFatalFailure()) return;
    HidePlayer();
    auto& trigger = *Find("CorridorLampNear").GetComponent<EnemyReactionTrigger>();
    auto& lamp = *Find("CorridorLamp").GetComponent<ClipPlayer>();
    Enemy& stalker = *Find("Enemies/Stalker").GetComponent<Enemy>();
    // Summoned along the corridor, under the lamp.
    stalker.GetObject().SetPosition({28, 1, 25});
    Frames(2);
    stalker.CallEnemy({42, 1, 25});
    bool flickered = false;
    for (int i = 0; i < 20 * 60 && !flickered; ++i) {
        Frames(1);
        flickered = trigger.Reacting() && lamp.IsPlaying("LampFlicker");
    }
    ASSERT_TRUE(flickered);
    EXPECT_TRUE(Find("CorridorLampNear").GetComponent<AudioSource>()->IsPlaying());
    ASSERT_TRUE(RunUntilTrue([&] { return !trigger.Reacting(); }, 20 * 60));
    Frames(30);
    EXPECT_TRUE(lamp.IsPlaying("LampIdle"));
    EXPECT_FALSE(lamp.IsPlaying("LampFlicker"));
    EXPECT_FALSE(Find("CorridorLampNear").GetComponent<AudioSource>()->IsPlaying());
}

// The Stalker placed under the corridor lamp comes alive there at the end of the intro: the lamp
// reacts in the very next frame, not once the enemy has walked about.
TEST_F(Level1EnemyContentTest, AnEnemyWokenUnderTheCorridorLampSetsItOffInTheNextFrame) {
    engine.GetPrefs().SetInt("EnemyMode", 0);
    ASSERT_TRUE(engine.Scenes().OpenNow("Level1")) << testing::PrintToString(Log::History());
    Frames(1);
    auto* game = scene().FindFirst<GameControll>();
    ASSERT_FALSE(game->enemy.empty());
    Object& stalker = game->enemy.front()->GetObject();
    // patrol_1 is at (13, 25); the lamp's volume is centred on (34, 1, 25).
    stalker.GetComponent<PlaceAtMarker>()->offset = {21, 1, 0};
    HidePlayer();
    auto* lamp = scene().FindFirst<EnemyReactionTrigger>();
    game->SkipCutscene();
    ASSERT_TRUE(RunUntilTrue([&] { return stalker.ActiveSelf(); }, 120));
    EXPECT_NEAR(stalker.Position().x, 34.f, 0.01f);
    EXPECT_FALSE(lamp->Reacting());
    Frames(1);
    EXPECT_TRUE(lamp->Reacting()) << "the first frame after the enemy came alive in the volume";
}

} // namespace
} // namespace dr::test
