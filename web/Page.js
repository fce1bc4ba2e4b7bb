// What the page does for the program (PageJava.cpp, PageHost.cpp): the Java
// side's duties in a browser, and the page's own file saving. The page's
// script (page/page.js) provides Module.page, the overlay these draw on.
mergeInto(LibraryManager.library, {
  // The intro movie: a <video> when the pack has one (intro.webm or
  // intro.mp4); its end, a failure or a tap ends it. 0 when there is none.
  web_play_movie: function() {
    var found = null;
    ['intro.webm', 'intro.mp4'].forEach(function(name) {
      if (!found && FS.analyzePath('/pack/' + name).exists) found = name;
    });
    if (!found || !Module.page) return 0;
    var bytes = FS.readFile('/pack/' + found);
    var type = found.endsWith('.webm') ? 'video/webm' : 'video/mp4';
    Module.page.playMovie(new Blob([bytes], {type: type}), function() { _web_movie_ended(); });
    return 1;
  },

  // The close-the-app question, answered through _web_close_answer.
  web_close_dialog: function() {
    if (!Module.page) {
      _web_close_answer(0);
      return;
    }
    Module.page.ask('Close the book?', function(yes) { _web_close_answer(yes ? 1 : 0); });
  },

  // The page could not start: a bad setting, or no WebGL.
  web_failed: function(whyPtr) {
    var why = UTF8ToString(whyPtr);
    if (Module.page) Module.page.failed(why);
  },

  // The app has closed itself.
  web_closed: function() {
    if (Module.page) Module.page.closed();
  },

  // A recommended app's download: its address opens in a new tab. Only web
  // addresses are opened.
  web_open_address: function(urlPtr) {
    var url = UTF8ToString(urlPtr);
    if (!/^https?:\/\//i.test(url)) {
      console.warn('page: not opening "' + url + '": not a web address');
      return;
    }
    if (Module.page) Module.page.openAddress(url);
  },

  // A picture saved by the app (the canvas's photo), offered as a download.
  web_offer_download: function(pathPtr) {
    var path = UTF8ToString(pathPtr);
    var bytes;
    try {
      bytes = FS.readFile(path);
    } catch (err) {
      console.warn('page: no file ' + path + ' to offer');
      return;
    }
    var name = path.substring(path.lastIndexOf('/') + 1);
    if (Module.page) Module.page.offerDownload(new Blob([bytes], {type: 'image/png'}), name);
  },

  // Analytics events go to storybook.onAnalytics (which logs them unless the
  // page that embeds the book sets its own); every Java call to storybook.java.
  web_java_call: function(methodPtr, textPtr, number) {
    var method = UTF8ToString(methodPtr), text = UTF8ToString(textPtr);
    var sb = Module.storybook;
    if (!sb) return;
    sb.java.push({method: method, text: text, number: number});
    if (method === 'sendMSG_UmengAnalytics' && sb.onAnalytics) sb.onAnalytics(text, number);
  },

  web_online: function() {
    return typeof navigator === 'undefined' || navigator.onLine !== false ? 1 : 0;
  },

  // The page's own address, "http(s)://host[:port]": the default recommendation server.
  web_origin__deps: ['$stringToNewUTF8'],
  web_origin: function() {
    return stringToNewUTF8(location.origin || '');
  },

  // The writable folder's changes go to IndexedDB; one sync at a time, and
  // one more after it when asked meanwhile. Calls back _web_synced.
  web_sync__deps: ['$EngPageSync'],
  web_sync: function() {
    EngPageSync.request();
  },
  $EngPageSync: {
    running: false,
    again: false,
    waiters: [],
    request: function(done) {
      if (done) EngPageSync.waiters.push(done);
      if (EngPageSync.running) {
        EngPageSync.again = true;
        return;
      }
      EngPageSync.running = true;
      FS.syncfs(false, function(err) {
        if (err) console.warn('page: saving to IndexedDB failed: ' + err);
        EngPageSync.running = false;
        if (EngPageSync.again) {
          EngPageSync.again = false;
          EngPageSync.request();
          return;
        }
        var waiters = EngPageSync.waiters;
        EngPageSync.waiters = [];
        waiters.forEach(function(f) { f(!err); });
      });
    },
  },
  web_sync_init__deps: ['$EngPageSync'],
  web_sync_init: function() {
    Module['syncData'] = function() {
      return new Promise(function(resolve) { EngPageSync.request(resolve); });
    };
  },
});
