// Starts the game on the page: sizes the canvas to the screen, mounts the profile folder kept
// in IndexedDB and opens the secrets' vault, then runs the game and hands it taps, keys and
// typed text. Page address settings: ?speed=K runs the game K times faster (tests), ?offline
// plays without the server.
'use strict';
(function () {
  var files = window.quorvanaFiles, canvas = document.getElementById('game'), typing = document.getElementById('typing');
  var note = document.getElementById('note');
  var query = new URLSearchParams(location.search);
  var served = location.protocol == 'http:' || location.protocol == 'https:';
  var args = [];
  if (served && !query.has('offline')) args.push('--server', location.origin);
  if (query.has('speed')) args.push('--time-scale', query.get('speed'));
  var audio = null;
  var saving = 0;
  var started = performance.now();

  function saveProfile() {  // the profile folder back to IndexedDB, once for a burst of saves
    if (saving) return;
    saving = setTimeout(function () {
      saving = 0;
      FS.syncfs(false, function (error) { if (error) console.warn('quorvana: the profile was not stored', error); });
    }, 250);
  }

  function resize() {
    var ratio = window.devicePixelRatio || 1, box = canvas.getBoundingClientRect();
    canvas.width = Math.max(1, Math.round(box.width * ratio));
    canvas.height = Math.max(1, Math.round(box.height * ratio));
    Module._quorvana_web_resize(canvas.width, canvas.height, canvas.width / Math.max(1, box.width));
  }

  // The engine's keys (platform/ui/Keys.h) by the browser's key names.
  var keys = { ' ': 0, 'Enter': 1, 'Escape': 2, 'ArrowLeft': 3, 'ArrowRight': 4, 'ArrowUp': 5, 'ArrowDown': 6,
               '1': 7, '2': 8, '3': 9, '4': 10, 'Backspace': 11, 'Tab': 12 };
  function sendText(text) {
    var size = lengthBytesUTF8(text) + 1, ptr = _malloc(size);
    stringToUTF8(text, ptr, size);
    Module._quorvana_web_text(ptr);
    _free(ptr);
  }
  // Browsers let a page make sound only after a gesture: the audio starts at the first one.
  var gestured = false;
  function unlockAudio() {
    gestured = true;
    if (audio && audio.state == 'suspended') audio.resume();
  }

  // For tests and the browser's console: where an object of the game is drawn (page pixels).
  var probe = {
    find: function (name) {
      var size = lengthBytesUTF8(name) + 1, ptr = _malloc(size + 16), out = ptr + ((size + 3) & ~3);
      stringToUTF8(name, ptr, size);
      var found = Module._quorvana_web_find(ptr, out), box = canvas.getBoundingClientRect(), ratio = box.width / canvas.width;
      var f = HEAPF32, at = out >> 2;
      var rect = found ? { x: box.left + f[at] * ratio, y: box.top + f[at + 1] * ratio, w: f[at + 2] * ratio, h: f[at + 3] * ratio } : null;
      _free(ptr);
      return rect;
    },
    text: function (name) {
      var size = lengthBytesUTF8(name) + 1, ptr = _malloc(size);
      stringToUTF8(name, ptr, size);
      var text = UTF8ToString(Module._quorvana_web_text_of(ptr));
      _free(ptr);
      return text;
    },
    scene: function () { return UTF8ToString(Module._quorvana_web_scene()); },
    layout: function () {  // shown buttons and texts with their sizes in page pixels
      var ratio = canvas.getBoundingClientRect().width / canvas.width;
      return UTF8ToString(Module._quorvana_web_layout()).split('\n').filter(Boolean).map(function (line) {
        var o = JSON.parse(line);
        if (o.button) o.button = o.button.map(function (v) { return v * ratio; });
        if (o.text) o.text *= ratio;
        return o;
      });
    },
    account: function () { return UTF8ToString(Module._quorvana_web_account()); },
    figures: function () { return Module.quorvanaFigures || null; },
  };

  function listen() {
    var down = null;
    canvas.addEventListener('pointerdown', function (e) {
      unlockAudio();
      down = { x: e.clientX, y: e.clientY, id: e.pointerId };
      canvas.focus({ preventScroll: true });
      e.preventDefault();
    });
    canvas.addEventListener('pointerup', function (e) {
      if (!down || down.id != e.pointerId) return;
      var moved = Math.hypot(e.clientX - down.x, e.clientY - down.y);
      down = null;
      if (moved > 24) return;  // a swipe is no tap
      var box = canvas.getBoundingClientRect(), ratio = canvas.width / box.width;
      Module._quorvana_web_tap((e.clientX - box.left) * ratio, (e.clientY - box.top) * ratio, e.pointerType == 'mouse' ? 0 : 1);
      if (Module.quorvanaWantsTyping && e.pointerType != 'mouse') typing.focus({ preventScroll: true });
    });
    canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });
    window.addEventListener('keydown', function (e) {
      unlockAudio();
      if (e.ctrlKey || e.metaKey || e.altKey) return;
      var key = keys[e.key];
      if (e.key == 'Tab' && e.shiftKey) key = 13;
      var inField = document.activeElement == typing;
      if (key !== undefined && !(inField && e.key.length == 1)) {
        Module._quorvana_web_key(key);
        e.preventDefault();
      }
      if (e.key.length == 1 && !inField) {
        sendText(e.key);
        e.preventDefault();
      }
    });
    // The phone's own keyboard types into the hidden field while a field of the game takes text.
    typing.addEventListener('input', function () {
      if (typing.value) sendText(typing.value);
      typing.value = '';
    });
    window.addEventListener('resize', resize);
    document.addEventListener('visibilitychange', function () {
      if (document.visibilityState == 'hidden') FS.syncfs(false, function () {});
    });
    window.addEventListener('pagehide', function () { FS.syncfs(false, function () {}); });
    if (window.ResizeObserver) new ResizeObserver(resize).observe(canvas);
  }

  window.Module = {
    canvas: canvas,
    noInitialRun: true,
    locateFile: function (name) { return name.endsWith('.wasm') ? files.wasm : name; },
    print: function (line) { console.log(line); },
    printErr: function (line) { console.warn(line); },
    preRun: [function () {
      FS.mkdir('/profile');
      FS.mount(IDBFS, {}, '/profile');
      addRunDependency('profile');
      FS.syncfs(true, function (error) {
        if (error) console.warn('quorvana: the stored profile could not be read', error);
        removeRunDependency('profile');
      });
      addRunDependency('vault');
      QuorvanaVault.open().catch(function (e) { console.warn('quorvana: the vault could not be opened', e); })
        .then(function () { removeRunDependency('vault'); });
    }],
    onRuntimeInitialized: function () {
      note.remove();
      listen();
      Module.callMain(args);
      resize();
      window.quorvanaProbe = probe;
    },
    quorvanaVault: window.QuorvanaVault,
    quorvanaProfileSaved: saveProfile,
    quorvanaTyping: function (wanted) {
      Module.quorvanaWantsTyping = wanted;
      if (!wanted && document.activeElement == typing) typing.blur();
    },
    quorvanaAudio: function () {
      if (!audio && gestured && (window.AudioContext || window.webkitAudioContext)) audio = new (window.AudioContext || window.webkitAudioContext)();
      return audio;
    },
    quorvanaStarted: started,
  };
  Module.ctxReady = function () {};
  var ctx = canvas.getContext('2d', { alpha: false });
  Module.quorvanaContext = ctx;

  if (served && 'serviceWorker' in navigator && !query.has('nosw'))
    navigator.serviceWorker.register('sw.js', { scope: './' }).catch(function (e) { console.warn('quorvana: no offline copy', e); });

  var script = document.createElement('script');
  script.src = files.game;
  script.onerror = function () { document.body.insertAdjacentHTML('beforeend', '<div id="note">Quorvana could not be loaded.</div>'); };
  document.body.appendChild(script);
})();
