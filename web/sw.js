// The service worker: keeps this build's files for offline play. The page names every file with
// the build's id (?v=@BUILD_ID@), so the cache of a new build holds only that build's files;
// the old caches are dropped once the new worker takes over, and a page already running keeps
// what it has loaded in memory.
const BUILD = '@BUILD_ID@';
const CACHE = 'darkroom-' + BUILD;
const FILES = ['./', 'index.html', 'manifest.webmanifest', 'icon-192.png', 'icon-512.png', 'icon-maskable-512.png',
  'darkroom.js?v=' + BUILD, 'darkroom.wasm?v=' + BUILD, 'darkroom.data?v=' + BUILD];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((c) => c.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('darkroom-') && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || url.origin !== self.location.origin) return;
  // A build's own files never change: the cache first. The page and the rest: the network
  // first (a new build shows at once), the cache when offline.
  if (url.searchParams.get('v') === BUILD) {
    event.respondWith(caches.match(event.request).then((hit) => hit || fetch(event.request)));
    return;
  }
  event.respondWith(fetch(event.request).then((response) => {
    if (response.ok && url.search === '') {
      const copy = response.clone();
      caches.open(CACHE).then((c) => c.put(event.request, copy));
    }
    return response;
  }).catch(() => caches.match(event.request, { ignoreSearch: true })
    .then((hit) => hit || caches.match('index.html'))));
});
