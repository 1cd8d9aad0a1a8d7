#pragma once
// What the engine's modules see of the object that composes the engine (engine/Engine.h): the
// clock, the random source, the screen size, whether it runs without a window, the render hook,
// and the services modules above core provide, looked up by type (the user interface finds the
// input router this way without core knowing input).
//
// Only Engine makes one; a Scene keeps a reference to it for its whole life.
#include <cassert>
#include <cstdint>
#include <functional>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/DebugDraw.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/math/Math.h"

namespace dr {

class Scene;

class EngineServices {
public:
    EngineServices(const EngineServices&) = delete;
    EngineServices& operator=(const EngineServices&) = delete;

    Time& GetTime() { return m_time; }
    const Time& GetTime() const { return m_time; }
    Random& GetRandom() { return m_random; }
    // Pixels; the headless screen has a size too.
    Vec2 ScreenSize() const { return {float(m_screenWidth), float(m_screenHeight)}; }
    // Sizes below 1 become 1.
    void SetScreenSize(int width, int height) {
        m_screenWidth = width > 0 ? width : 1;
        m_screenHeight = height > 0 ? height : 1;
    }
    // Screen edges a phone covers (camera cut-out, rounded corners), in pixels from each edge,
    // each at least 0: x left, y bottom, z right, w top. Interface panels marked SafeArea keep
    // inside them.
    Vec4 SafeInsets() const { return m_safeInsets; }
    void SetSafeInsets(Vec4 insets) { m_safeInsets = glm::max(insets, Vec4(0.f)); }
    // No window: silent audio, no GL context.
    bool Headless() const { return m_headless; }

    // The service of type T the engine provides, nullptr when it provides none.
    template <class T> T* Find() const {
        for (const auto& [type, service] : m_services)
            if (type == typeid(T)) return static_cast<T*>(service);
        return nullptr;
    }
    template <class T> T& Get() const {
        T* service = Find<T>();
        assert(service && "EngineServices::Get: the engine provides no service of this type");
        return *service;
    }

    // The designer overlay's lines and labels (DebugDraw.h); off until F3 or --debug-draw.
    DebugDraw& GetDebugDraw() { return m_debugDraw; }
    const DebugDraw& GetDebugDraw() const { return m_debugDraw; }

    // Runs after the scene's render step of every frame (the renderer draws through it).
    std::function<void(Scene&)> onRender;
    // A renderer draws this engine's frames (set with onRender by AttachRenderer): GPU resources
    // can be made at any step of a frame, e.g. a loading scene's textures ahead of their draw.
    bool drawsFrames = false;

    // How the picture reaches the screen, set by the game's settings and read by the renderer
    // and the program's frame loop.
    struct Display {
        // Exponent of the final brightness curve over each 3D view: out = in^(1 / brightness).
        // 1 leaves the image as drawn; above 1 lifts the shadows. Held within kMin..kMax.
        static constexpr float kMinBrightness = 0.5f;
        static constexpr float kMaxBrightness = 2.f;
        float brightness = 1.f;
        // Frames a second a window may show at most (saves heat and battery); 0 is no cap beyond
        // the display's own refresh. A headless run ignores it.
        int frameRateCap = 0;
        // The share of the screen's resolution (per side) the 3D view is drawn at, 0.5..1.0,
        // then scaled up to the screen; the user interface stays at full resolution. With
        // renderScaleAuto the renderer picks it from the measured frame time instead (against
        // the frame cap, else 60 frames a second; see engine/render/RenderScale.h).
        static constexpr float kMinRenderScale = 0.5f;
        static constexpr float kMaxRenderScale = 1.f;
        float renderScale = 1.f;
        bool renderScaleAuto = false;
    };
    Display display;

protected:
    EngineServices(bool headless, uint64_t seed, int screenWidth, int screenHeight)
        : m_random(seed), m_screenWidth(screenWidth), m_screenHeight(screenHeight), m_headless(headless) {}
    ~EngineServices() = default;

    // `service` must outlive this object; one service per type.
    template <class T> void Provide(T& service) {
        assert(!Find<T>() && "EngineServices::Provide: a service of this type is already there");
        m_services.emplace_back(std::type_index(typeid(T)), &service);
    }

private:
    Time m_time;
    Random m_random;
    int m_screenWidth = 1;
    int m_screenHeight = 1;
    Vec4 m_safeInsets{0.f};
    bool m_headless = true;
    DebugDraw m_debugDraw;
    std::vector<std::pair<std::type_index, void*>> m_services;
};

} // namespace dr
