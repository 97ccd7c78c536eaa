// The offline copy: every file of the game is cached on install, under a name that changes
// with each build (@BUILD@ is put in by the build), and served from the cache first.
"use strict";
const CACHE = "nightlatch-@BUILD@";
const FILES = [@FILES@];

self.addEventListener("install", function (e) {
  e.waitUntil(caches.open(CACHE).then(function (c) { return c.addAll(FILES); }).then(function () {
    return self.skipWaiting();
  }));
});

self.addEventListener("activate", function (e) {
  e.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (n) { return n.startsWith("nightlatch-") && n !== CACHE; })
      .map(function (n) { return caches.delete(n); }));
  }).then(function () { return self.clients.claim(); }));
});

self.addEventListener("fetch", function (e) {
  if (e.request.method !== "GET") return;
  const url = new URL(e.request.url);
  if (url.origin !== location.origin) return;
  // the page is found whatever its address says (?scene=..&seed=..)
  const key = url.pathname.endsWith("/") ? new Request(url.origin + url.pathname + "index.html") : e.request;
  e.respondWith(caches.open(CACHE).then(function (c) {
    return c.match(key, { ignoreSearch: true }).then(function (hit) {
      return hit || fetch(e.request).then(function (r) {
        if (r.ok && url.search === "") c.put(key, r.clone());
        return r;
      });
    });
  }));
});
