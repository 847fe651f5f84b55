// The page's service worker: the page's own files are fetched as usual and kept, so that the
// player opens again without the network. Nothing else (the files it plays) is kept.
const cacheName = 'flic-player-v1';
const pageFiles = ['index.html', 'player.js', 'player.css', 'flic.js', 'flic-core.js', 'flic-core.wasm', 'vendor/fflate.js'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName).then((cache) => cache.addAll(pageFiles)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name !== cacheName).map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

const kept = new Set(pageFiles.map((file) => new URL(file, self.registration.scope).href));

// The network first, so that a new version is seen at once; the kept copy when it fails.
self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  url.search = '';
  // The folder itself is the page: servers answer it with index.html.
  if (url.href === self.registration.scope) url.pathname += 'index.html';
  if (event.request.method !== 'GET' || !kept.has(url.href)) return;
  event.respondWith(fetch(event.request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      caches.open(cacheName).then((cache) => cache.put(url.href, copy));
    }
    return response;
  }).catch(() => caches.match(url.href).then((response) => response ?? Response.error())));
});
