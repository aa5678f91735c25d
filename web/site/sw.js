// Keeps the site for offline use: every file is fetched from the network when it answers, and
// served from the cache when it does not. Nothing but the site's own files is ever fetched.
const cache = 'korvalla-editor-v1';
const site = [
  './', 'index.html', 'style.css', 'app.js', 'boxes.js', 'editor_window.js', 'files.js', 'main_window.js',
  'menus.js', 'window_frame.js', 'korvalla-engine.js', 'korvalla-engine.wasm', 'manifest.webmanifest',
  'icons/app.svg', 'icons/app-256.png', 'icons/main.png', 'icons/nes1.png', 'icons/nes2.png', 'icons/nes4.png',
  'icons/snes1.png', 'icons/snes2.png', 'images/dino.gif', 'images/gem.gif', 'images/hills.jpg', 'images/studs.gif',
];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cache).then((c) => c.addAll(site)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n !== cache).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || url.origin !== self.location.origin) return;
  event.respondWith(fetch(event.request)
    .then((response) => {
      if (response.ok) {
        const copy = response.clone();
        caches.open(cache).then((c) => c.put(event.request, copy));
      }
      return response;
    })
    .catch(() => caches.match(event.request, { ignoreSearch: true }).then((hit) => hit || Response.error())));
});
