# The site the web build serves (build-web/site): our page, the program as .js + .wasm, the
# assets packed into one .data file, the web app manifest, icons drawn by tools/make_icons.py and
# the service worker. Every file the page loads carries the build's id (a hash of the program and
# its data) in its address, so a new build never mixes with what a browser cached of an old one.
set(DR_SITE ${CMAKE_BINARY_DIR}/site)
file(MAKE_DIRECTORY ${DR_SITE})
set_target_properties(darkroom PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${DR_SITE})
file(GLOB_RECURSE DR_ASSET_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)
set(dr_exports _main _darkroom_summary _darkroom_store_flushed)
string(REPLACE ";" "," dr_exports "${dr_exports}")
target_link_options(darkroom PRIVATE
  -sUSE_WEBGL2=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728 -sTOTAL_STACK=8388608
  -sENVIRONMENT=web -sEXIT_RUNTIME=0 -sFORCE_FILESYSTEM=1
  "-sEXPORTED_FUNCTIONS=${dr_exports}"
  "-sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString,FS,ENV,addRunDependency,removeRunDependency"
  -lidbfs.js
  --preload-file ${CMAKE_SOURCE_DIR}/assets@/assets)
set_property(TARGET darkroom APPEND PROPERTY LINK_DEPENDS ${DR_ASSET_FILES})

find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_command(OUTPUT ${DR_SITE}/icon-512.png
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/make_icons.py ${DR_SITE}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/make_icons.py VERBATIM)
add_custom_command(OUTPUT ${DR_SITE}/index.html ${DR_SITE}/sw.js ${DR_SITE}/manifest.webmanifest ${DR_SITE}/build-id.txt
  COMMAND ${CMAKE_COMMAND} -DSITE=${DR_SITE} -DSRC=${CMAKE_SOURCE_DIR}/web -DVERSION=${PROJECT_VERSION}
          -P ${CMAKE_SOURCE_DIR}/web/Stamp.cmake
  DEPENDS darkroom ${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_SOURCE_DIR}/web/sw.js
          ${CMAKE_SOURCE_DIR}/web/manifest.webmanifest ${CMAKE_SOURCE_DIR}/web/Stamp.cmake VERBATIM)
add_custom_target(site ALL DEPENDS ${DR_SITE}/index.html ${DR_SITE}/icon-512.png)
