// The page's side of the browser driver: the canvas, the frame schedule, sounds, storage,
// fetch and WebSocket. Linked into the build with --js-library; C++ calls these by name.
mergeInto(LibraryManager.library, {
  $QW: {
    ctx: null,
    // Maps made at start ($QW__postset): pictures (id → canvas of the picture's pixels), tinted
    // ("id rgb" → tinted canvas), layouts (text key → lines as measured), sockets (id → { ws,
    // queue }), sounds (id → AudioBuffer).
    music: null,
    timer: 0, frame: 0,
    figures: null,
    colour: function (rgba) {
      return 'rgba(' + (rgba >>> 24) + ',' + ((rgba >>> 16) & 255) + ',' + ((rgba >>> 8) & 255) + ',' + ((rgba & 255) / 255) + ')';
    },
    font: function (size, bold) { return (bold ? 'bold ' : '') + size + 'px "DejaVu Sans", Verdana, "Noto Sans", Arial, sans-serif'; },
    // The lines of a text wrapped at words within `wrap` pixels (lines the text breaks itself stay).
    lines: function (text, size, bold, wrap) {
      var key = size + (bold ? 'b' : '') + ' ' + Math.round(wrap) + ' ' + text;
      var cached = QW.layouts.get(key);
      if (cached) return cached;
      var ctx = QW.ctx;
      ctx.font = QW.font(size, bold);
      var out = [], width = 0;
      text.split('\n').forEach(function (paragraph) {
        var line = '';
        paragraph.split(' ').forEach(function (word) {
          var tryLine = line ? line + ' ' + word : word;
          if (line && ctx.measureText(tryLine).width > wrap) { out.push(line); line = word; } else line = tryLine;
        });
        out.push(line);
      });
      out.forEach(function (l) { width = Math.max(width, ctx.measureText(l).width); });
      var result = { lines: out, width: Math.ceil(width), lineHeight: Math.ceil(size * 1.17) };
      if (QW.layouts.size > 2000) QW.layouts.clear();
      QW.layouts.set(key, result);
      return result;
    },
  },

  $QW__postset: 'QW.pictures = new Map(); QW.tinted = new Map(); QW.layouts = new Map(); QW.sockets = new Map(); QW.sounds = new Map();',

  quorvana_canvas_clear__deps: ['$QW'],
  quorvana_canvas_clear: function (rgba) {
    var ctx = QW.ctx = Module.quorvanaContext;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.fillStyle = QW.colour(rgba);
    ctx.fillRect(0, 0, ctx.canvas.width, ctx.canvas.height);
  },
  quorvana_canvas_rect__deps: ['$QW'],
  quorvana_canvas_rect: function (x, y, w, h, rgba) {
    QW.ctx.fillStyle = QW.colour(rgba);
    QW.ctx.fillRect(x, y, w, h);
  },
  quorvana_canvas_disc__deps: ['$QW'],
  quorvana_canvas_disc: function (x, y, w, h, rgba, fill, inner) {
    var ctx = QW.ctx, cx = x + w / 2, cy = y + h / 2, r = Math.min(w, h) / 2;
    var start = -Math.PI / 2, end = start + Math.max(0, Math.min(1, fill)) * 2 * Math.PI;
    ctx.fillStyle = QW.colour(rgba);
    ctx.beginPath();
    if (fill >= 1) {
      ctx.arc(cx, cy, r, 0, 2 * Math.PI);
      if (inner > 0) { ctx.moveTo(cx + r * inner, cy); ctx.arc(cx, cy, r * inner, 0, 2 * Math.PI, true); }
    } else {
      ctx.arc(cx, cy, r, start, end);
      if (inner > 0) ctx.arc(cx, cy, r * inner, end, start, true); else ctx.lineTo(cx, cy);
    }
    ctx.closePath();
    ctx.fill('evenodd');
  },
  quorvana_canvas_polygon__deps: ['$QW'],
  quorvana_canvas_polygon: function (xy, n, rgba) {
    var ctx = QW.ctx, f = HEAPF32, at = xy >> 2;
    ctx.fillStyle = QW.colour(rgba);
    ctx.beginPath();
    ctx.moveTo(f[at], f[at + 1]);
    for (var i = 1; i < n; ++i) ctx.lineTo(f[at + 2 * i], f[at + 2 * i + 1]);
    ctx.closePath();
    ctx.fill();
  },
  quorvana_canvas_rounded_box__deps: ['$QW'],
  quorvana_canvas_rounded_box: function (x, y, w, h, rgba, r) {
    var ctx = QW.ctx;
    if (w <= 0 || h <= 0) return;
    ctx.fillStyle = QW.colour(rgba);
    ctx.beginPath();
    ctx.moveTo(x + r, y);
    ctx.arcTo(x + w, y, x + w, y + h, r);
    ctx.arcTo(x + w, y + h, x, y + h, r);
    ctx.arcTo(x, y + h, x, y, r);
    ctx.arcTo(x, y, x + w, y, r);
    ctx.closePath();
    ctx.fill();
  },
  quorvana_canvas_make_picture__deps: ['$QW'],
  quorvana_canvas_make_picture: function (id, pixels, width, height) {
    var canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    var data = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4).slice(), width, height);
    canvas.getContext('2d').putImageData(data, 0, 0);
    QW.pictures.set(id, canvas);
  },
  quorvana_canvas_drop_picture__deps: ['$QW'],
  quorvana_canvas_drop_picture: function (id) {
    QW.pictures.delete(id);
    QW.tinted.forEach(function (v, k) { if (k.split(' ')[0] == id) QW.tinted.delete(k); });
  },
  quorvana_canvas_picture__deps: ['$QW'],
  quorvana_canvas_picture: function (id, rgba, x, y, w, h, degrees) {
    var ctx = QW.ctx, image = QW.pictures.get(id);
    if (!image) return;
    var rgb = rgba >>> 8;
    if (rgb != 0xffffff) {  // a tint multiplies the picture's colours, once per tint
      var key = id + ' ' + rgb, tinted = QW.tinted.get(key);
      if (!tinted) {
        tinted = document.createElement('canvas');
        tinted.width = image.width;
        tinted.height = image.height;
        var t = tinted.getContext('2d');
        t.drawImage(image, 0, 0);
        t.globalCompositeOperation = 'multiply';
        t.fillStyle = QW.colour((rgb << 8 | 255) >>> 0);
        t.fillRect(0, 0, image.width, image.height);
        t.globalCompositeOperation = 'destination-in';
        t.drawImage(image, 0, 0);
        QW.tinted.set(key, tinted);
      }
      image = tinted;
    }
    ctx.save();
    ctx.globalAlpha = (rgba & 255) / 255;
    if (degrees) {
      ctx.translate(x + w / 2, y + h / 2);
      ctx.rotate(-degrees * Math.PI / 180);
      ctx.drawImage(image, -w / 2, -h / 2, w, h);
    } else {
      ctx.drawImage(image, x, y, w, h);
    }
    ctx.restore();
  },
  quorvana_canvas_measure__deps: ['$QW'],
  quorvana_canvas_measure: function (text, size, bold, wrap, out) {
    QW.ctx = QW.ctx || Module.quorvanaContext;
    var l = QW.lines(UTF8ToString(text), size, bold, wrap);
    HEAPF32[out >> 2] = l.width;
    HEAPF32[(out >> 2) + 1] = l.lines.length * l.lineHeight;
    return 1;
  },
  quorvana_canvas_text__deps: ['$QW'],
  quorvana_canvas_text: function (text, size, bold, wrap, rgba, x, y) {
    var ctx = QW.ctx, l = QW.lines(UTF8ToString(text), size, bold, wrap);
    ctx.font = QW.font(size, bold);
    ctx.fillStyle = QW.colour(rgba);
    ctx.textBaseline = 'middle';
    // Wrapped lines are centred in the box the painter placed, as the desktop's are.
    ctx.textAlign = 'center';
    for (var i = 0; i < l.lines.length; ++i) ctx.fillText(l.lines[i], x + l.width / 2, y + (i + 0.5) * l.lineHeight);
  },

  quorvana_page_now: function () { return performance.now(); },
  quorvana_page_schedule__deps: ['$QW'],
  quorvana_page_schedule: function (animationFrame, ms) {
    if (QW.timer) { clearTimeout(QW.timer); QW.timer = 0; }
    if (animationFrame) {
      if (!QW.frame) QW.frame = requestAnimationFrame(function (t) { QW.frame = 0; Module._quorvana_web_tick(performance.now()); });
    } else if (!QW.frame) {
      QW.timer = setTimeout(function () { QW.timer = 0; Module._quorvana_web_tick(performance.now()); }, ms);
    }
  },
  quorvana_page_typing: function (wanted) { if (Module.quorvanaTyping) Module.quorvanaTyping(!!wanted); },
  quorvana_page_open: function (url) {
    var u = UTF8ToString(url);
    if (/^https?:/.test(u)) window.open(u, '_blank', 'noopener');
  },
  quorvana_page_share: function (title, text) {
    var t = UTF8ToString(title), body = UTF8ToString(text);
    if (navigator.share) navigator.share({ title: t, text: body }).catch(function () {});
    else if (navigator.clipboard) navigator.clipboard.writeText(body).catch(function () {});
  },
  quorvana_page_vibrate: function () { if (navigator.vibrate) navigator.vibrate(120); },
  quorvana_page_frame_figures__deps: ['$QW'],
  quorvana_page_frame_figures: function (gameMs, drawMs) {
    var f = QW.figures || (QW.figures = { frames: 0, first: performance.now(), gameMs: [], drawMs: [] });
    f.frames++;
    f.gameMs.push(gameMs);
    f.drawMs.push(drawMs);
    if (f.gameMs.length > 600) { f.gameMs.shift(); f.drawMs.shift(); }
    Module.quorvanaFigures = f;
  },

  quorvana_audio_has__deps: ['$QW'],
  quorvana_audio_has: function (id) { return QW.sounds.has(id) ? 1 : 0; },
  quorvana_audio_make__deps: ['$QW'],
  quorvana_audio_make: function (id, samples, count, rate) {
    var audio = Module.quorvanaAudio && Module.quorvanaAudio();
    if (!audio) return;
    var buffer = audio.createBuffer(1, count, rate);
    buffer.copyToChannel(new Float32Array(HEAPF32.buffer, samples, count).slice(), 0);
    QW.sounds.set(id, buffer);
  },
  quorvana_audio_play__deps: ['$QW'],
  quorvana_audio_play: function (id, loop) {
    var audio = Module.quorvanaAudio && Module.quorvanaAudio(), buffer = QW.sounds.get(id);
    if (!audio || !buffer) return;
    var source = audio.createBufferSource();
    source.buffer = buffer;
    source.loop = !!loop;
    source.connect(audio.destination);
    if (loop) { if (QW.music) QW.music.stop(); QW.music = source; }  // one music at a time
    source.start();
  },

  quorvana_net_timer: function (id, ms) { setTimeout(function () { Module._quorvana_net_fire(id); }, ms); },
  quorvana_net_parse_url: function (url) {
    try {
      var u = new URL(UTF8ToString(url));
      if (u.username || u.password) return 0;
      var text = u.protocol.replace(':', '') + '\n' + u.hostname + '\n' + u.port + '\n' + u.pathname + u.search;
      var size = lengthBytesUTF8(text) + 1, ptr = _malloc(size);
      stringToUTF8(text, ptr, size);
      return ptr;
    } catch (e) { return 0; }
  },

  $QWsend: function (id, kind, text) {
    var size = lengthBytesUTF8(text) + 1, ptr = _malloc(size);
    stringToUTF8(text, ptr, size);
    Module._quorvana_ws_event(id, kind, ptr, size - 1);
    _free(ptr);
  },
  quorvana_ws_open__deps: ['$QW', '$QWsend'],
  quorvana_ws_open: function (id, url) {
    var entry = { ws: null, queue: [] };
    QW.sockets.set(id, entry);
    try { entry.ws = new WebSocket(UTF8ToString(url)); } catch (e) {
      QW.sockets.delete(id);
      setTimeout(function () { QWsend(id, 2, 'cannot connect: ' + e.message); }, 0);
      return;
    }
    entry.ws.onopen = function () {
      QWsend(id, 0, '');
      entry.queue.forEach(function (m) { entry.ws.send(m); });
      entry.queue = [];
    };
    entry.ws.onmessage = function (e) { if (typeof e.data == 'string') QWsend(id, 1, e.data); };
    entry.ws.onclose = function (e) {
      if (!QW.sockets.has(id)) return;
      QW.sockets.delete(id);
      QWsend(id, 2, 'closed (' + e.code + (e.reason ? ' ' + e.reason : '') + ')');
    };
  },
  quorvana_ws_send__deps: ['$QW'],
  quorvana_ws_send: function (id, text, length) {
    var entry = QW.sockets.get(id);
    if (!entry) return;
    var message = UTF8ToString(text, length);
    if (entry.ws && entry.ws.readyState == 1) entry.ws.send(message); else entry.queue.push(message);
  },
  quorvana_ws_close__deps: ['$QW'],
  quorvana_ws_close: function (id) {
    var entry = QW.sockets.get(id);
    QW.sockets.delete(id);
    if (entry && entry.ws) try { entry.ws.close(); } catch (e) {}
  },

  quorvana_http_send: function (id, method, url, headers, body, bodyLength, timeoutMs) {
    var m = UTF8ToString(method), u = UTF8ToString(url), h = UTF8ToString(headers).split('\n'), init = { method: m, headers: {} };
    for (var i = 0; i + 1 < h.length; i += 2) init.headers[h[i]] = h[i + 1];
    if (m != 'GET' && m != 'HEAD') init.body = new Uint8Array(HEAPU8.buffer, body, bodyLength).slice();
    var abort = new AbortController();
    init.signal = abort.signal;
    init.credentials = 'same-origin';
    var timer = setTimeout(function () { abort.abort(); }, timeoutMs);
    function done(status, error, headerText, bytes) {
      clearTimeout(timer);
      var e = lengthBytesUTF8(error) + 1, ep = _malloc(e), hsize = lengthBytesUTF8(headerText) + 1, hp = _malloc(hsize);
      stringToUTF8(error, ep, e);
      stringToUTF8(headerText, hp, hsize);
      var bp = _malloc(bytes.length + 1);
      HEAPU8.set(bytes, bp);
      Module._quorvana_http_done(id, status, ep, hp, bp, bytes.length);
      _free(ep); _free(hp); _free(bp);
    }
    fetch(u, init).then(function (reply) {
      var headerText = '';
      reply.headers.forEach(function (value, name) { headerText += name + '\n' + value + '\n'; });
      return reply.arrayBuffer().then(function (b) { done(reply.status, reply.ok ? '' : reply.statusText, headerText, new Uint8Array(b)); });
    }).catch(function (e) { done(0, String(e && e.message || e), '', new Uint8Array(0)); });
  },

  quorvana_vault_get: function (name) {
    var v = Module.quorvanaVault && Module.quorvanaVault.get(UTF8ToString(name));
    if (v === undefined || v === null) return 0;
    var size = lengthBytesUTF8(v) + 1, ptr = _malloc(size);
    stringToUTF8(v, ptr, size);
    return ptr;
  },
  quorvana_vault_set: function (name, secret, length) {
    return Module.quorvanaVault && Module.quorvanaVault.set(UTF8ToString(name), UTF8ToString(secret, length)) ? 1 : 0;
  },
  quorvana_vault_remove: function (name) { if (Module.quorvanaVault) Module.quorvanaVault.remove(UTF8ToString(name)); },
  quorvana_profile_saved: function () { if (Module.quorvanaProfileSaved) Module.quorvanaProfileSaved(); },
});
