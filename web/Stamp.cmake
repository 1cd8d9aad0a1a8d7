# Writes the page, the manifest and the service worker into the site with the build's id: the
# first 16 hex digits of a hash over the program and its packed data.
file(SHA256 ${SITE}/darkroom.wasm h1)
file(SHA256 ${SITE}/darkroom.data h2)
file(SHA256 ${SITE}/darkroom.js h3)
string(SHA256 id "${h1}${h2}${h3}")
string(SUBSTRING "${id}" 0 16 BUILD_ID)
foreach(f index.html sw.js manifest.webmanifest)
  configure_file(${SRC}/${f} ${SITE}/${f} @ONLY)
endforeach()
file(WRITE ${SITE}/build-id.txt "${BUILD_ID}\n")
