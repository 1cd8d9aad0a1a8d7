/*
 * Chooses the cache directory from environment variables.
 */
#include "engine/core/CacheFolder.h"

#include <cstdlib>
#include <filesystem>

namespace dr {

std::string CacheFolder::DefaultPath() {
    namespace fs = std::filesystem;
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    // The first-character test also rejects an empty value, which then falls through to HOME.
    if (xdg && xdg[0] == '/') return (fs::path(xdg) / "darkroom").string();
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return (fs::path(home) / ".cache" / "darkroom").string();
    return {};
}

} // namespace dr
