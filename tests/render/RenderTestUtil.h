#pragma once
// One hidden offscreen window + renderer shared by a test suite (making a context per test would
// only slow the suite down). Tests skip when no GL context can be made on the machine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "engine/core/Log.h"
#include "engine/render/RenderContext.h"
#include "engine/render/Renderer.h"

namespace dr::test {

inline constexpr int kWidth = 320;
inline constexpr int kHeight = 240;

class RenderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        RenderOptions opts;
        opts.width = kWidth;
        opts.height = kHeight;
        opts.offscreen = true;
        opts.vsync = false;
        s_context = RenderContext::Create(opts);
        if (s_context) s_renderer = Renderer::Create(*s_context);
    }
    static void TearDownTestSuite()
    {
        s_renderer.reset(); // GL objects go before their context
        s_context.reset();
    }
    void SetUp() override
    {
        if (!s_context || !s_renderer) GTEST_SKIP() << "no OpenGL context can be made on this machine";
        Log::ClearHistory();
    }

    static Renderer& R() { return *s_renderer; }

    static inline std::unique_ptr<RenderContext> s_context;
    static inline std::unique_ptr<Renderer> s_renderer;
};

// Rec. 601 brightness of an RGBA8 pixel, 0..255.
inline float Luma(const glm::u8vec4& p) { return 0.299f * p.x + 0.587f * p.y + 0.114f * p.z; }

} // namespace dr::test
