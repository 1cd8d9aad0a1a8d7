#pragma once
// An engine (EngineFixture) drawing through one hidden offscreen window + renderer shared by the
// suite. Tests skip when no GL context can be made on the machine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "engine/core/Log.h"
#include "engine/render/RenderContext.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/RenderSystem.h"
#include "tests/support/EngineFixture.h"

namespace dr::test {

inline constexpr int kViewWidth = 320;
inline constexpr int kViewHeight = 240;

class ViewFixture : public EngineFixture {
protected:
    static void SetUpTestSuite() { OpenContext(kViewWidth, kViewHeight); }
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
        s_context = RenderContext::Create(opts);
        if (s_context) s_renderer = Renderer::Create(*s_context);
    }
    static void TearDownTestSuite() {
        s_renderer.reset(); // GL objects go before their context
        s_context.reset();
    }
    void SetUp() override {
        if (!s_context || !s_renderer) GTEST_SKIP() << "no OpenGL context can be made on this machine";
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
    static Renderer& R() { return *s_renderer; }

    static inline std::unique_ptr<RenderContext> s_context;
    static inline std::unique_ptr<Renderer> s_renderer;
    static inline int s_width = kViewWidth;
    static inline int s_height = kViewHeight;
};

// Rec. 601 brightness of an RGBA8 pixel, 0..255.
inline float Luma(const glm::u8vec4& p) { return 0.299f * p.x + 0.587f * p.y + 0.114f * p.z; }

// Mean brightness of a box of pixels (x, y from the bottom-left, inclusive-exclusive).
inline float MeanLuma(const Bitmap& img, int x0, int y0, int x1, int y1) {
    float sum = 0.f;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++n) sum += Luma(img.AtBottomLeft(x, y));
    return n ? sum / float(n) : 0.f;
}

// A camera object at `position` looking along `euler` (degrees), tagged MainCamera.
inline Camera* AddCamera(Scene& s, const Vec3& position, const Vec3& euler = Vec3(0.f), const char* name = "Camera") {
    Object* o = s.CreateObject(name);
    o->SetTag("MainCamera");
    o->SetLocalPosition(position);
    o->SetLocalEulerAngles(euler);
    return o->AddComponent<Camera>();
}

} // namespace dr::test
