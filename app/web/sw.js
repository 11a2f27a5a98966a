'use strict';
// Keeps the page's files so that it opens without a network after one visit. Every file is
// asked of the server first, so an updated page is used as soon as it is reachable; the copy
// kept from the last answer stands in when it is not.

const kCache = 'mrv2psd-site';
// Everything the page, its worker and the converter load: all of the site.
const kFiles = ['index.html', 'style.css', 'page.js', 'worker.js', 'inflate.js', 'fflate.js',
                'mrv2psd-core.js', 'mrv2psd-core.wasm', 'icon.svg', 'icon-192.png',
                'icon-512.png', 'icon-maskable.png', 'manifest.webmanifest'];

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(kCache);
    await cache.addAll(kFiles.map((file) => new URL(file, self.registration.scope).href));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
});

async function answer(request) {
  const cache = await caches.open(kCache);
  try {
    const response = await fetch(request);
    if (response.ok && request.method === 'GET') await cache.put(request, response.clone());
    return response;
  } catch (error) {
    // The folder itself is the page, as a static host serves it.
    const kept = (await cache.match(request, { ignoreSearch: true })) ??
                 (request.mode === 'navigate' ? await cache.match('index.html') : undefined);
    if (kept) return kept;
    throw error;
  }
}

self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  // Only the page's own files; downloads are blob: URLs and never come here.
  if (url.origin !== self.location.origin || event.request.method !== 'GET') return;
  event.respondWith(answer(event.request));
});
