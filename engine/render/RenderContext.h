#pragma once
// The window and its OpenGL 3.3 core (or OpenGL ES 3.0) context. One per app; the renderer draws into it.
// Headless machines (no DISPLAY / WAYLAND_DISPLAY) get a hidden offscreen window that still
// has a working context, so tests and screenshot runs need no display; a windowed run whose
// display cannot be opened falls back to the same hidden window (with a warning in the log).
// All calls must come from the thread that created the context.
#include <glm/vec2.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/PlatformEvent.h"

namespace dr {

struct RenderOptions {
    int width = 1280;  // drawable pixels, >= 1
    int height = 720;  // drawable pixels, >= 1
    std::string title = "Darkroom";
    bool offscreen = false; // force a hidden window (also chosen when no display is reachable)
    bool vsync = true;
    bool resizable = true;
    // An OpenGL ES 3.0 context instead of desktop OpenGL 3.3 core. Without it, ES is still
    // taken where no desktop context can be made (phones, some embedded drivers).
    bool gles = false;
};

class RenderContext {
public:
    // Opens the window and makes its context current on the calling thread. Returns nullptr and
    // logs the reason when no window or context can be made.
    static std::unique_ptr<RenderContext> Create(const RenderOptions& options);
    ~RenderContext();
    RenderContext(const RenderContext&) = delete;
    RenderContext& operator=(const RenderContext&) = delete;

    // Appends the events that arrived since the last call.
    void PollEvents(std::vector<PlatformEvent>& out);
    // Shows the frame drawn into the window's back buffer.
    void Present();
    // Drawable size in pixels.
    glm::ivec2 Size() const;
    // Window and drawable sizes, for converting platform pointer coordinates (PollEvents uses it).
    PointerMapping Mapping() const;
    // Hides the cursor and reports only relative motion (mouse look). Logs a warning where the
    // platform cannot (the offscreen driver).
    void SetRelativeMouse(bool enabled);
    bool RelativeMouse() const;
    bool IsOffscreen() const;
    // True for an OpenGL ES context.
    bool IsGles() const;
    // "Mesa", "llvmpipe ..." etc.: for logs and bug reports.
    std::string RendererName() const;

    struct Impl; // platform window + context; opaque outside RenderContext.cpp

private:
    explicit RenderContext(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

// Older name kept for code that thinks of it as the window.
using Window = RenderContext;

} // namespace dr
