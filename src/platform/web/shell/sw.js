// Keeps this build's files on the device, so the game starts from the home screen quickly and
// without a network (offline play). The file names carry their contents' hashes: a name once
// cached never changes, and a new build lists new names. The page itself is asked for first,
// so a new build is seen at once when the server is there.
'use strict';
var BUILD = '@BUILD@';
var FILES = @FILES@;
var CACHE = 'quorvana-' + BUILD;

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) { return cache.addAll(FILES.concat(['./'])); }).then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (n) { return n.indexOf('quorvana-') == 0 && n != CACHE; }).map(function (n) { return caches.delete(n); }));
  }).then(function () { return self.clients.claim(); }));
});

self.addEventListener('fetch', function (event) {
  var request = event.request, url = new URL(request.url);
  if (request.method != 'GET' || url.origin != location.origin || url.pathname.indexOf(new URL('./', location).pathname) != 0) return;
  if (request.mode == 'navigate') {  // the page: the network first, the kept copy offline
    event.respondWith(fetch(request).then(function (reply) {
      var copy = reply.clone();
      caches.open(CACHE).then(function (cache) { cache.put('./', copy); });
      return reply;
    }).catch(function () { return caches.match('./'); }));
    return;
  }
  event.respondWith(caches.match(request).then(function (kept) { return kept || fetch(request); }));
});
