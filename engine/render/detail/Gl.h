#pragma once
// OpenGL for the renderer's own .cpp files only; public headers never include this.
#include <epoxy/gl.h>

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
