// The autoplayer plays from the start scene through the menu into a level, only through input,
// and what it fed replays as recorded input to the same run.
#include <gtest/gtest.h>

#include <string>

#include "app/bot/AutoPlayer.h"
#include "engine/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/input/InputScript.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/SceneManager.h"
#include "game/general/GameControll.h"
#include "game/player/PlayerController.h"

namespace dr::test {
namespace {

constexpr float kStep = 1.f / 60.f;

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

TEST(AutoPlayerTest, FromTheStartSceneItStartsTheDefaultRunSkipsTheIntroAndWalks) {
    Engine engine(Config(1));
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
    EXPECT_FALSE(bot.Script().events.empty());
}

// The same seed and the fed events as a file give the same run, frame for frame.
TEST(AutoPlayerTest, WhatItFedReplaysAsRecordedInputToTheSameRun) {
    constexpr int kFrames = 60 * 45;
    std::string text;
    Vec3 played(0.f);
    {
        Engine engine(Config(3));
        ASSERT_TRUE(engine.Scenes().OpenNow("Start"));
        AutoPlayer bot(engine);
        for (int i = 0; i < kFrames; ++i) {
            bot.BeforeFrame(kStep);
            engine.Frame(kStep);
        }
        ASSERT_EQ(engine.ActiveScene()->Name(), "Level1");
        played = PlayerPosition(engine);
        for (const InputEvent& e : bot.Script().events) text += InputScript::Format(e) + "\n";
    }
    Engine engine(Config(3));
    InputScript script;
    std::string error;
    ASSERT_TRUE(InputScript::Parse(text, "autoplay.input", script, error)) << error;
    engine.Router().SetScript(std::move(script));
    ASSERT_TRUE(engine.Scenes().OpenNow("Start"));
    for (int i = 0; i < kFrames; ++i) engine.Frame(kStep);
    ASSERT_EQ(engine.ActiveScene()->Name(), "Level1");
    const Vec3 replayed = PlayerPosition(engine);
    EXPECT_EQ(replayed.x, played.x);
    EXPECT_EQ(replayed.y, played.y);
    EXPECT_EQ(replayed.z, played.z);
}

} // namespace
} // namespace dr::test
