# The web build (emscripten, through tools/web.sh): the same engine modules and game, linked
# against the libraries tools/web/build-libs.sh built from Debian's sources into a cache folder
# outside the clone, and the header-only ones through an include folder of their own (never the
# host's /usr/include, which would bring the host's C library in).
#
#   DR_WEB_SDL2 DR_WEB_BULLET DR_WEB_RECAST DR_WEB_SNDFILE DR_WEB_SQLITE  install prefixes
#   DR_WEB_HEADERS                                                      header-only libraries
foreach(v DR_WEB_SDL2 DR_WEB_BULLET DR_WEB_RECAST DR_WEB_SNDFILE DR_WEB_SQLITE DR_WEB_HEADERS)
  if(NOT IS_DIRECTORY "${${v}}")
    message(FATAL_ERROR "${v} is not a folder ('${${v}}'): build the web through tools/web.sh")
  endif()
endforeach()

function(dr_web_lib var)
  set(paths "")
  foreach(f ${ARGN})
    if(NOT EXISTS "${f}")
      message(FATAL_ERROR "the web library ${f} is missing: run tools/web/build-libs.sh again")
    endif()
    list(APPEND paths "${f}")
  endforeach()
  set(${var} ${paths} PARENT_SCOPE)
endfunction()

dr_web_lib(BULLET_LIBRARIES ${DR_WEB_BULLET}/lib/libBulletDynamics.a ${DR_WEB_BULLET}/lib/libBulletCollision.a
           ${DR_WEB_BULLET}/lib/libLinearMath.a)
set(DR_BULLET_INCLUDE_DIR ${DR_WEB_BULLET}/include/bullet)
dr_web_lib(DETOURCROWD_LIB ${DR_WEB_RECAST}/lib/libDetourCrowd.a)
dr_web_lib(DETOUR_LIB ${DR_WEB_RECAST}/lib/libDetour.a)
dr_web_lib(RECAST_LIB ${DR_WEB_RECAST}/lib/libRecast.a)
set(RECAST_INCLUDE_DIR ${DR_WEB_RECAST}/include/recastnavigation)
set(STB_INCLUDE_DIR ${DR_WEB_HEADERS}/stb)
set(TINYGLTF_INCLUDE_DIR ${DR_WEB_HEADERS})

dr_web_lib(sdl2_lib ${DR_WEB_SDL2}/lib/libSDL2.a)
add_library(SDL2::SDL2 INTERFACE IMPORTED)
set_target_properties(SDL2::SDL2 PROPERTIES INTERFACE_LINK_LIBRARIES "${sdl2_lib}"
                      INTERFACE_INCLUDE_DIRECTORIES "${DR_WEB_SDL2}/include/SDL2")
dr_web_lib(sndfile_lib ${DR_WEB_SNDFILE}/lib/libsndfile.a)
add_library(PkgConfig::SNDFILE INTERFACE IMPORTED)
set_target_properties(PkgConfig::SNDFILE PROPERTIES INTERFACE_LINK_LIBRARIES "${sndfile_lib}"
                      INTERFACE_INCLUDE_DIRECTORIES "${DR_WEB_SNDFILE}/include")
dr_web_lib(sqlite_lib ${DR_WEB_SQLITE}/lib/libsqlite3.a)
add_library(SQLite::SQLite3 INTERFACE IMPORTED)
set_target_properties(SQLite::SQLite3 PROPERTIES INTERFACE_LINK_LIBRARIES "${sqlite_lib}"
                      INTERFACE_INCLUDE_DIRECTORIES "${DR_WEB_SQLITE}/include")
# emscripten's own OpenAL (Web Audio underneath); GL comes from emscripten's WebGL 2.
add_library(PkgConfig::OPENAL INTERFACE IMPORTED)
set_target_properties(PkgConfig::OPENAL PROPERTIES INTERFACE_LINK_LIBRARIES "-lopenal")
add_library(PkgConfig::EPOXY INTERFACE IMPORTED)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${DR_WEB_HEADERS}")
add_library(glm::glm INTERFACE IMPORTED)
set_target_properties(glm::glm PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${DR_WEB_HEADERS}")
add_library(Threads::Threads INTERFACE IMPORTED)

# C++ exceptions (the JSON reader throws), in every object and the link: WebAssembly's own ("wasm",
# fast; the frame loop's objects in main are static on the web so that the JavaScript exception
# handing the loop to the browser finds no destructor to run) or emscripten's older kind ("js").
set(DR_WEB_EXCEPTIONS wasm CACHE STRING "C++ exceptions in the web build: wasm or js")
if(DR_WEB_EXCEPTIONS STREQUAL "wasm")
  add_compile_options(-fwasm-exceptions)
  add_link_options(-fwasm-exceptions)
else()
  add_compile_options(-fexceptions)
  add_link_options(-fexceptions)
endif()
add_compile_options(-Wno-deprecated-experimental-coroutine)
# SDL2's headers ahead of everything: emscripten's own include path carries SDL 1.2's SDL.h.
include_directories(BEFORE ${DR_WEB_SDL2}/include/SDL2)
# What emscripten's C++ library names differently (web/include).
include_directories(BEFORE SYSTEM ${CMAKE_SOURCE_DIR}/web/include)
# For a profiler (tools/web.sh --profiling): the functions keep their names in the program.
option(DR_WEB_PROFILING "keep function names in the web build, for profiling" OFF)
if(DR_WEB_PROFILING)
  add_link_options(--profiling-funcs)
endif()
