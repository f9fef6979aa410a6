// Keeps the files of one build for use offline. The build writes BUILD and FILES below
// (ui/web/make_worker.py): the build's id, and each file's SHA-256 as built (the page's is
// null: it is checked by the id that it names, since a host may add to it). A page of one
// build asks for that build's script and WebAssembly by the id in their URLs, and this worker
// answers them only from that build's cache, which it fills all at once, with every file
// checked against its hash: a server that sends half of a new deploy during the install
// fails the install, and the build before stays.
var BUILD = '';
var FILES = {};
var PREFIX = 'productdemo-';
var CACHE = PREFIX + BUILD;

function hex(buffer) {
  return Array.prototype.map.call(new Uint8Array(buffer), function (b) {
    return (b < 16 ? '0' : '') + b.toString(16);
  }).join('');
}

// A file of the build as the server sends it now, checked.
function fetchChecked(name) {
  return fetch(name, { cache: 'no-cache', credentials: 'same-origin' }).then(function (response) {
    if (!response.ok) throw new Error(name + ': ' + response.status);
    var type = response.headers.get('Content-Type') || '';
    return response.arrayBuffer().then(function (bytes) {
      return crypto.subtle.digest('SHA-256', bytes).then(function (digest) {
        var ours = FILES[name] === null ?
            new TextDecoder().decode(bytes).indexOf('?v=' + BUILD) >= 0 : hex(digest) === FILES[name];
        if (!ours) throw new Error(name + ' is not the one of build ' + BUILD);
        // Only the type goes along: the body is stored decoded, whatever the encoding was.
        return [name, new Response(bytes, { headers: { 'Content-Type': type } })];
      });
    });
  });
}

self.addEventListener('install', function (event) {
  event.waitUntil(Promise.all(Object.keys(FILES).map(fetchChecked)).then(function (files) {
    return caches.open(CACHE).then(function (cache) {
      return Promise.all(files.map(function (file) { return cache.put(file[0], file[1]); }));
    });
  }).then(function () { return self.skipWaiting(); }));
});

// The new build takes over at once, so that the next load runs it. The cache of the build
// before stays while pages of it may still be asking for its files; older ones go.
self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    var ours = names.filter(function (name) { return name.indexOf(PREFIX) === 0 && name !== CACHE; });
    return caches.open(PREFIX + 'previous').then(function (previous) {
      return previous.match('build').then(function (before) {
        var keep = before ? before.headers.get('X-Build') : '';
        return Promise.all(ours.filter(function (name) {
          return name !== PREFIX + keep && name !== PREFIX + 'previous';
        }).map(function (name) { return caches.delete(name); }));
      });
    }).then(function () {
      return caches.open(PREFIX + 'previous').then(function (previous) {
        return previous.put('build', new Response('', { headers: { 'X-Build': BUILD } }));
      });
    });
  }).then(function () { return self.clients.claim(); }));
});

self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET') return;
  var url = new URL(request.url);
  var scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || url.pathname.indexOf(scope.pathname) !== 0) return;
  var name = url.pathname.slice(scope.pathname.length);
  if (name === '' || name === 'index.html') name = 'index.html';
  var build = url.searchParams.get('v');
  if (build !== null) name += '?v=' + build;
  else if (url.search) return;
  if (!(name in FILES) && build === null) return;
  // A file of another build comes from that build's cache alone: the network has the newest.
  var cache = PREFIX + (build !== null ? build : BUILD);
  event.respondWith(caches.open(cache).then(function (files) {
    return files.match(name);
  }).then(function (hit) {
    if (hit) return hit;
    if (build !== null && build !== BUILD) {
      return new Response('This file of build ' + build + ' is gone: reload the page.',
                          { status: 410, headers: { 'Content-Type': 'text/plain; charset=utf-8' } });
    }
    return fetch(request);
  }));
});
