#pragma once
// Where the engine keeps data it can always rebuild (a level's navigation mesh): a service of
// the engine (EngineServices::Find<CacheFolder>()). An empty path caches nothing. Every file in
// it is checked before use and rebuilt when it does not match, so losing or damaging the folder
// only costs time.
#include <string>

namespace dr {

struct CacheFolder {
    std::string path;

    // $XDG_CACHE_HOME/darkroom when that is an absolute path, else ~/.cache/darkroom; empty
    // when there is no home either.
    static std::string DefaultPath();
};

} // namespace dr
