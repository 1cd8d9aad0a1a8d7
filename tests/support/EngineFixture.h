#pragma once
// A headless engine with an in-memory preference store and a scene built by the test.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/data/SceneFile.h"
#include "engine/scene/SceneManager.h"

namespace dr::test {

class EngineFixture : public ::testing::Test {
protected:
    EngineFixture() : engine(Config()) { Log::ClearHistory(); }

    static EngineConfig Config() {
        EngineConfig c;
        c.prefsPath = ""; // in memory
        return c;
    }

    // Opens a scene whose content `build` makes (no callbacks run until it returns).
    Scene& Open(const std::function<void(Scene&)>& build, const std::string& name = "Test") {
        engine.Scenes().RegisterBuilder(name, [build](Scene& s, std::string&) {
            build(s);
            return true;
        });
        EXPECT_TRUE(engine.Scenes().OpenNow(name));
        return *engine.ActiveScene();
    }

    // Opens a scene from JSON text; fails the test with the loader's message.
    Scene& OpenJson(const std::string& json, const std::string& name = "Json") {
        engine.Scenes().RegisterBuilder(name, [json, name](Scene& s, std::string& error) {
            return LoadSceneText(s, json, name + ".json", error);
        });
        EXPECT_TRUE(engine.Scenes().OpenNow(name)) << testing::PrintToString(Log::History());
        return *engine.ActiveScene();
    }

    void Frames(int n = 1, float dt = 1.f / 60.f) {
        for (int i = 0; i < n; ++i) engine.Frame(dt);
    }
    Scene& scene() { return *engine.ActiveScene(); }

    Engine engine;
};

} // namespace dr::test
