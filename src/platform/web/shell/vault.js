// The device's secrets (the device token, a saved password): AES-GCM ciphertexts in IndexedDB
// under a key made non-extractable by Web Crypto, so the page can use it but no script can read
// it out. open() reads and decrypts everything once, before the game starts; get() then answers
// at once, set() and remove() change memory at once and IndexedDB in the background. Without
// Web Crypto (a page that is not a secure context) secrets last for the visit only.
'use strict';
window.QuorvanaVault = (function () {
  var secrets = new Map(), db = null, key = null;
  function request(r) { return new Promise(function (ok, fail) { r.onsuccess = function () { ok(r.result); }; r.onerror = function () { fail(r.error); }; }); }
  function store(name, mode) { return db.transaction(name, mode).objectStore(name); }
  async function open() {
    if (!window.indexedDB || !window.crypto || !crypto.subtle) {
      console.warn('quorvana: no Web Crypto here (the page is not a secure context): the login is kept for this visit only');
      return;
    }
    var opening = indexedDB.open('quorvana-vault', 1);
    opening.onupgradeneeded = function () {
      opening.result.createObjectStore('keys');
      opening.result.createObjectStore('secrets');
    };
    db = await request(opening);
    key = await request(store('keys', 'readonly').get('device'));
    if (!key) {
      key = await crypto.subtle.generateKey({ name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']);
      await request(store('keys', 'readwrite').put(key, 'device'));
    }
    var names = await request(store('secrets', 'readonly').getAllKeys());
    for (var i = 0; i < names.length; ++i) {
      var sealed = await request(store('secrets', 'readonly').get(names[i]));
      try {
        var plain = await crypto.subtle.decrypt({ name: 'AES-GCM', iv: sealed.iv }, key, sealed.data);
        secrets.set(names[i], new TextDecoder().decode(plain));
      } catch (e) {
        console.warn('quorvana: a stored secret could not be read and is dropped', names[i]);
        store('secrets', 'readwrite').delete(names[i]);
      }
    }
  }
  async function seal(name, value) {
    var iv = crypto.getRandomValues(new Uint8Array(12));
    var data = await crypto.subtle.encrypt({ name: 'AES-GCM', iv: iv }, key, new TextEncoder().encode(value));
    if (secrets.get(name) === value) await request(store('secrets', 'readwrite').put({ iv: iv, data: data }, name));
  }
  return {
    open: open,
    get: function (name) { return secrets.has(name) ? secrets.get(name) : null; },
    set: function (name, value) {
      secrets.set(name, value);
      if (key) seal(name, value).catch(function (e) { console.warn('quorvana: a secret was not stored', e); });
      return true;
    },
    remove: function (name) {
      secrets.delete(name);
      if (db) store('secrets', 'readwrite').delete(name);
    },
  };
})();
