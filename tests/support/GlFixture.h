#pragma once
// Drawing tests: one hidden offscreen window + renderer shared by a test suite (making a context
// per test would only slow the suite down), and the brightness helpers their checks read pixels
// with. Tests skip when no GL context can be made on the machine.
//
//   class MyTest : public RenderTest {};  // the renderer alone (R())
//   class MyTest : public ViewFixture {}; // an engine (EngineFixture) drawing through it (Shot())
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/RenderContext.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/RenderSystem.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/Luma.h"

namespace dr::test {

inline constexpr int kShotWidth = 320;
inline constexpr int kShotHeight = 240;

template <class Base>
class GlFixture : public Base {
protected:
    static void SetUpTestSuite() { OpenContext(kShotWidth, kShotHeight); }
    // A suite that needs another screen size calls this from its own SetUpTestSuite.
    static void OpenContext(int width, int height) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        s_width = width;
        s_height = height;
        RenderOptions opts;
        opts.width = width;
        opts.height = height;
        opts.offscreen = true;
        opts.vsync = false;
        opts.gles = WantsGles();
        s_context = RenderContext::Create(opts);
        if (s_context) s_renderer = Renderer::Create(*s_context);
    }
    static void TearDownTestSuite() {
        s_renderer.reset(); // GL objects go before their context
        s_context.reset();
    }
    // DARKROOM_TEST_GLES=1 runs the suite on OpenGL ES 3.0 (CMakeLists.txt runs the drawing
    // test programs a second time that way).
    static bool WantsGles() {
        const char* v = std::getenv("DARKROOM_TEST_GLES");
        return v && *v && std::string(v) != "0";
    }
    void SetUp() override {
        if (WantsGles() && s_context) {
            ASSERT_TRUE(s_context->IsGles()) << "asked for OpenGL ES, got desktop OpenGL";
        }
        if (!s_context || !s_renderer) GTEST_SKIP() << "no OpenGL context can be made on this machine";
        Log::ClearHistory();
    }

    static Renderer& R() { return *s_renderer; }

    static inline std::unique_ptr<RenderContext> s_context;
    static inline std::unique_ptr<Renderer> s_renderer;
    static inline int s_width = kShotWidth;
    static inline int s_height = kShotHeight;
};

// The renderer alone.
using RenderTest = GlFixture<::testing::Test>;

// An engine (EngineFixture) drawing through the suite's renderer.
class ViewFixture : public GlFixture<EngineFixture> {
protected:
    void SetUp() override {
        GlFixture::SetUp();
        if (IsSkipped()) return;
        engine.SetScreenSize(s_width, s_height);
        AttachRenderer(engine, *s_renderer);
    }
    void TearDown() override {
        engine.Scenes().CloseAll(); // GPU meshes of the scene go while the context is there
    }

    // Runs `n` frames and returns the last one as drawn (rows top first).
    Bitmap Shot(int n = 1) {
        Frames(n);
        return s_renderer->ReadPixels();
    }
};

// A camera object at `position` looking along `euler` (degrees), tagged MainCamera.
inline Camera* AddCamera(Scene& s, const Vec3& position, const Vec3& euler = Vec3(0.f), const char* name = "Camera") {
    Object* o = s.CreateObject(name);
    o->SetTag("MainCamera");
    o->SetLocalPosition(position);
    o->SetLocalEulerAngles(euler);
    return o->AddComponent<Camera>();
}

} // namespace dr::test
