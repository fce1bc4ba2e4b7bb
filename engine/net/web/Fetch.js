// The browser's fetch() for FetchClient.cpp. Each request is answered once
// through _eng_fetch_done: the status (0 when no HTTP answer came, with why),
// the body in memory from _malloc (the C++ side frees it), or "oversize" when
// the body passed the limit, at which point reading stops.
mergeInto(LibraryManager.library, {
  $EngFetch: {
    running: {},  // id -> AbortController

    answer: function(id, status, bytes, oversize, error) {
      if (!(id in EngFetch.running)) return;  // aborted
      delete EngFetch.running[id];
      var ptr = 0, size = 0;
      if (bytes && bytes.length) {
        size = bytes.length;
        ptr = _malloc(size);
        HEAPU8.set(bytes, ptr);
      }
      var err = error ? stringToNewUTF8(error) : 0;
      try {
        _eng_fetch_done(id, status, ptr, size, oversize ? 1 : 0, err);
      } finally {
        if (err) _free(err);
      }
    },
  },

  eng_fetch_url_ok: function(url) {
    try {
      new URL(UTF8ToString(url));
      return 1;
    } catch (err) {
      return 0;
    }
  },

  eng_fetch_start__deps: ['$EngFetch', 'malloc', 'free', '$stringToNewUTF8'],
  eng_fetch_start: function(id, methodPtr, urlPtr, bodyPtr, size, maxBytes, timeoutMs) {
    var method = UTF8ToString(methodPtr), url = UTF8ToString(urlPtr);
    var init = {method: method, redirect: 'follow', cache: 'no-store'};
    if (size >= 0) {
      init.body = HEAPU8.slice(bodyPtr, bodyPtr + size);
      // As a form post, which is what the app's server takes.
      init.headers = {'Content-Type': 'application/x-www-form-urlencoded'};
    }
    var abort = new AbortController();
    init.signal = abort.signal;
    EngFetch.running[id] = abort;
    var timer = setTimeout(function() { abort.abort(); }, timeoutMs);
    var status = 0;
    fetch(url, init).then(function(response) {
      status = response.status;
      var length = Number(response.headers.get('Content-Length'));
      if (length > maxBytes) {
        abort.abort();
        EngFetch.answer(id, status, null, true, '');
        return;
      }
      if (!response.body) {
        return response.arrayBuffer().then(function(b) {
          var bytes = new Uint8Array(b);
          EngFetch.answer(id, status, bytes.length > maxBytes ? null : bytes,
                          bytes.length > maxBytes, '');
        });
      }
      // Read in parts, so a body over the limit is not read to its end.
      var reader = response.body.getReader(), parts = [], total = 0;
      var next = function() {
        return reader.read().then(function(r) {
          if (r.done) {
            var bytes = new Uint8Array(total), at = 0;
            parts.forEach(function(p) { bytes.set(p, at); at += p.length; });
            EngFetch.answer(id, status, bytes, false, '');
            return;
          }
          total += r.value.length;
          if (total > maxBytes) {
            abort.abort();
            EngFetch.answer(id, status, null, true, '');
            return;
          }
          parts.push(r.value);
          return next();
        });
      };
      return next();
    }).catch(function(err) {
      var timedOut = abort.signal.aborted && (id in EngFetch.running);
      EngFetch.answer(id, 0, null, false,
                      timedOut ? 'timed out after ' + timeoutMs + ' ms' : 'fetch failed: ' + err);
    }).finally(function() {
      clearTimeout(timer);
    });
  },

  eng_fetch_abort__deps: ['$EngFetch'],
  eng_fetch_abort: function(id) {
    var abort = EngFetch.running[id];
    if (!abort) return;
    delete EngFetch.running[id];
    abort.abort();
  },
});
