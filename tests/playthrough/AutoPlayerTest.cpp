// The autoplayer plays from the start scene through the menu into a level, only through input,
// and what it fed replays as recorded input to the same run.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/bot/AutoPlayer.h"
#include "engine/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/input/InputScript.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/SceneManager.h"
#include "engine/nav/NavComponents.h"
#include "game/enemy/Enemy.h"
#include "game/general/GameControll.h"
#include "game/items/PicturePaper.h"
#include "game/observe/RunView.h"
#include "game/player/PlayerController.h"

namespace dr::test {
namespace {

constexpr float kStep = 1.f / 60.f;

// The bot and the game, a frame at a time, for at most `frames` frames while `going()` holds.
template <class Going>
void PlayWhile(AutoPlayer& bot, Engine& engine, int frames, Going going) {
    for (int i = 0; i < frames && going(); ++i) {
        bot.BeforeFrame(kStep);
        engine.Frame(kStep);
    }
}

EngineConfig Config(uint64_t seed) {
    EngineConfig config;
    config.seed = seed;
    config.prefsPath = ""; // in memory: a fresh player
    return config;
}

Vec3 PlayerPosition(Engine& engine) {
    Scene* scene = engine.ActiveScene();
    auto* player = scene ? scene->FindFirst<PlayerController>() : nullptr;
    return player ? player->GetObject().Position() : Vec3(0.f);
}

// From a fresh store, and from one where an earlier launch's run left its result for the menu
// to show (its window's Ok comes first).
TEST(AutoPlayerTest, FromTheStartSceneItStartsTheDefaultRunSkipsTheIntroAndWalks) {
    struct Row {
        const char* name;
        bool resultPending;
    };
    for (const Row& row : {Row{"fresh store", false}, Row{"a result pending", true}}) {
        SCOPED_TRACE(row.name);
        Engine engine(Config(1));
        if (row.resultPending) {
            engine.GetPrefs().SetInt("ReturnFromGame", 1);
            engine.GetPrefs().SetInt("PLUS_XP", 100);
            engine.GetPrefs().SetInt("CollectedPictures", 1);
        }
        ASSERT_TRUE(engine.Scenes().OpenNow("Start"));
        AutoPlayer bot(engine);
        Vec3 start(0.f);
        double levelTime = -1;
        for (int i = 0; i < 60 * 40 && !engine.QuitRequested(); ++i) {
            bot.BeforeFrame(kStep);
            engine.Frame(kStep);
            Scene* scene = engine.ActiveScene();
            auto* game = scene ? scene->FindFirst<GameControll>() : nullptr;
            if (game && levelTime < 0 && game->IsCutsceneDone() && !game->player->locked) {
                levelTime = engine.GetTime().time;
                start = PlayerPosition(engine);
            }
        }
        ASSERT_EQ(engine.ActiveScene()->Name(), "Level1");
        ASSERT_GE(levelTime, 0) << "the intro was skipped and the player let go";
        EXPECT_LT(levelTime, 15.0) << "menu, loading and intro take a person's few seconds";
        // The menu's first level, enemy set and difficulty.
        EXPECT_EQ(engine.GetPrefs().GetInt("EnemyMode"), 0);
        EXPECT_EQ(engine.GetPrefs().GetInt("GameDifficulty"), 0);
        EXPECT_GT(glm::length(PlayerPosition(engine) - start), 10.f) << "it walks off to what it is after";
    }
}

// How one autoplayed run from the start scene went.
struct Played {
    std::string run = "playing"; // won, dead, playing
    double levelSeconds = 0;     // game time from the level's first frame to the end of the run
    double longestStill = 0;     // the longest stretch of play in which the player stayed within 1 unit
    bool backInMenu = false;
};

Played Play(uint64_t seed, double maxLevelSeconds) {
    Played out;
    Engine engine(Config(seed));
    engine.Scenes().OpenNow("Start");
    AutoPlayer bot(engine);
    double levelStart = -1, stillSince = 0;
    Vec3 stillAt(0.f);
    for (int i = 0; i < 60 * 60 * 20 && !engine.QuitRequested(); ++i) {
        bot.BeforeFrame(kStep);
        engine.Frame(kStep);
        Scene* scene = engine.ActiveScene();
        auto* game = scene ? scene->FindFirst<GameControll>() : nullptr;
        if (!game) {
            if (levelStart >= 0 && scene && scene->Name() == "MainMenu") out.backInMenu = true;
            continue;
        }
        const double now = engine.GetTime().time;
        if (levelStart < 0) levelStart = now;
        if (out.run == "playing") {
            out.levelSeconds = now - levelStart;
            if (game->HasWon() || game->IsDead()) out.run = game->HasWon() ? "won" : "dead";
            if (out.levelSeconds > maxLevelSeconds) break;
            const Vec3 p = PlayerPosition(engine);
            if (!game->IsCutsceneDone() || glm::length(p - stillAt) > 1.f) {
                stillAt = p;
                stillSince = now;
            }
            out.longestStill = std::max(out.longestStill, now - stillSince);
        }
    }
    return out;
}

// On the menu's first enemy set and difficulty, each of these runs ends within 15 minutes of
// game time (won or caught, never stuck: the player never stands a whole minute in one place)
// and back in the menu, and all but one are won. In seed 9 the open leaf of an automatic door
// stands across the corridor in its way and it steps back until the door shuts; in seeds 9 and
// 12 it gets away from the Stalker again and again. The key's door opens for it only when it
// walks in after using the key, so it steps out of the door's triggers first.
TEST(AutoPlayerTest, OverAFewSeedsTheRunsEndAndAllButOneAreWonWithinFifteenMinutes) {
    constexpr double kLimit = 15 * 60;
    struct Row {
        const char* name;
        uint64_t seed;
    };
    int won = 0;
    const Row rows[] = {Row{"seed 1", 1}, Row{"seed 3", 3}, Row{"seed 4", 4},
                        Row{"seed 9, door leaves across the corridor, flees eight times", 9}, Row{"seed 12, flees seven times", 12}};
    for (const Row& row : rows) {
        const Played p = Play(row.seed, kLimit);
        SCOPED_TRACE(std::string(row.name) + ": " + p.run + " after " + std::to_string(p.levelSeconds) + " s");
        EXPECT_TRUE(p.run == "won" || p.run == "dead");
        won += p.run == "won";
        EXPECT_LE(p.levelSeconds, kLimit);
        EXPECT_LT(p.longestStill, 60.0) << "stuck";
        EXPECT_TRUE(p.backInMenu) << "the end panel's Exit takes it back to the menu";
    }
    EXPECT_GE(won, static_cast<int>(std::size(rows)) - 1);
}

// An enemy that turns up in front of it, in view: it gets away (running, the enemy kept in view)
// instead of walking on into it.
TEST(AutoPlayerTest, AnEnemyInViewCloseBySendsItAway) {
    Engine engine(Config(1));
    ASSERT_TRUE(engine.Scenes().OpenNow("Level1"));
    AutoPlayer bot(engine);
    Scene& scene = *engine.ActiveScene();
    auto* game = scene.FindFirst<GameControll>();
    Enemy* stalker = scene.FindPath("Enemies/Stalker")->GetComponent<Enemy>();
    PlayWhile(bot, engine, 60 * 20, [&] {
        return !(game->IsCutsceneDone() && !game->player->locked && stalker->GetObject().ActiveInHierarchy());
    });
    ASSERT_TRUE(stalker->GetObject().ActiveInHierarchy()) << "the intro ended";
    // Six units ahead of the player, on the floor of the lobby.
    Object& player = game->player->GetObject();
    const Vec3 ahead = player.Position() + SafeNormalize(Vec3(player.Forward().x, 0.f, player.Forward().z)) * 6.f;
    ASSERT_TRUE(stalker->GetComponent<NavAgent>()->Warp(ahead));
    engine.Frame(kStep);
    const float before = glm::length(player.Position() - stalker->GetObject().Position());
    bool fled = false, ran = false;
    for (int k = 0; k < 60 * 3; ++k) {
        bot.BeforeFrame(kStep);
        engine.Frame(kStep);
        fled = fled || bot.Activity() == "flee";
        ran = ran || game->player->m_running;
    }
    EXPECT_TRUE(fled);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(game->IsDead());
    EXPECT_GT(glm::length(player.Position() - stalker->GetObject().Position()), before + 2.f);
}

// It learns where a picture lies only by seeing it. With every picture moved into the archive
// (behind the crawl duct, out of sight of the lobby) and the Stalker away, it spends its first
// seconds looking about and goes for none of them; exploring, it finds them there and takes them.
TEST(AutoPlayerTest, ItGoesForAPictureOnlyOnceItHasSeenIt) {
    Engine engine(Config(1));
    ASSERT_TRUE(engine.Scenes().OpenNow("Level1"));
    AutoPlayer bot(engine);
    Scene& scene = *engine.ActiveScene();
    auto* game = scene.FindFirst<GameControll>();
    PlayWhile(bot, engine, 60 * 20, [&] { return !(game->IsCutsceneDone() && !game->player->locked); });
    ASSERT_TRUE(game->IsCutsceneDone());
    for (Enemy* e : scene.FindAll<Enemy>()) e->GetObject().SetActive(false);
    std::vector<PicturePaper*> papers = scene.FindAll<PicturePaper>();
    ASSERT_GE(int(papers.size()), game->m_needPicturesCount);
    for (size_t i = 0; i < papers.size(); ++i)
        papers[i]->GetObject().SetPosition(Vec3(17.f + float(i % 3) * 2.5f, 0.02f, 34.f + float(i / 3) * 3.f));

    bool looked = false;
    for (int k = 0; k < 60 * 15; ++k) {
        bot.BeforeFrame(kStep);
        engine.Frame(kStep);
        ASSERT_EQ(bot.Status().find("for Picture"), std::string::npos) << "after " << k << " frames: " << bot.Status();
        looked = looked || bot.Activity() == "explore" || bot.Activity() == "look round";
    }
    EXPECT_TRUE(looked);
    EXPECT_EQ(game->m_currenPicturestCount, 0);
    PlayWhile(bot, engine, 60 * 180, [&] { return game->m_currenPicturestCount < game->m_needPicturesCount; });
    EXPECT_EQ(game->m_currenPicturestCount, game->m_needPicturesCount) << "it found them in the archive: " << bot.Status();
}

// The same seed and the fed events as a file give the same run, frame for frame: the state hash
// (positions, states, the store) agrees every five seconds along the way. Nothing here was
// recorded beforehand, so a change to the autoplayer needs no new recording.
TEST(AutoPlayerTest, WhatItFedReplaysAsRecordedInputToTheSameRun) {
    constexpr int kFrames = 60 * 45, kEvery = 300;
    std::string text;
    std::vector<uint64_t> played;
    {
        Engine engine(Config(3));
        ASSERT_TRUE(engine.Scenes().OpenNow("Start"));
        AutoPlayer bot(engine);
        const std::unique_ptr<RunView> view = ViewOfRun(engine);
        for (int i = 1; i <= kFrames; ++i) {
            bot.BeforeFrame(kStep);
            engine.Frame(kStep);
            if (i % kEvery == 0) played.push_back(StateHash(*view));
        }
        ASSERT_EQ(engine.ActiveScene()->Name(), "Level1");
        for (const InputEvent& e : bot.Script().events) text += InputScript::Format(e) + "\n";
    }
    Engine engine(Config(3));
    InputScript script;
    std::string error;
    ASSERT_TRUE(InputScript::Parse(text, "autoplay.input", script, error)) << error;
    engine.Router().SetScript(std::move(script));
    ASSERT_TRUE(engine.Scenes().OpenNow("Start"));
    const std::unique_ptr<RunView> view = ViewOfRun(engine);
    std::vector<uint64_t> replayed;
    for (int i = 1; i <= kFrames; ++i) {
        engine.Frame(kStep);
        if (i % kEvery == 0) replayed.push_back(StateHash(*view));
    }
    ASSERT_EQ(engine.ActiveScene()->Name(), "Level1");
    EXPECT_EQ(replayed, played);
    // The hashes along the way differ from each other: the run moves on.
    EXPECT_NE(played.front(), played.back());
}

} // namespace
} // namespace dr::test
