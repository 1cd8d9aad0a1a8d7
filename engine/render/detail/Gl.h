#pragma once
// OpenGL for the renderer's own .cpp files only; public headers never include this.
#ifdef __EMSCRIPTEN__
// The browser: WebGL 2, which is OpenGL ES 3.0; the two questions the renderer asks epoxy have
// one answer there.
#include <GLES3/gl3.h>
inline bool epoxy_is_desktop_gl() { return false; }
inline int epoxy_gl_version() { return 30; }
#else
#include <epoxy/gl.h>
#endif

#include <cstdint>
#include <string>

namespace dr::detail {

// Logs (once per distinct message) any pending GL errors, naming where they were seen.
// Returns true when there were none.
bool CheckGl(const char* where);

} // namespace dr::detail

namespace dr::detail {

// Bumped each time a RenderContext is created: GL objects cached across calls (the fallback
// shaders) are only reused within the context that made them.
uint64_t ContextGeneration();
void NextContextGeneration();

} // namespace dr::detail
