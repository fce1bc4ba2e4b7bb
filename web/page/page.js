// The page around the storybook program: its settings from the address, the
// writable folder kept in IndexedDB, what the Java side shows on a phone (the
// movie, the close question, downloads), and window.storybook, the automation
// interface of the headless program:
//
//   await storybook.ready
//   await storybook.command('tap 512 400')   // 'ok', an answer, or 'error: line N: ...'
//   await storybook.command('shot home')     // the frame as a PNG data URL
//   storybook.trace(from)                    // the trace's events from the from-th on
//   storybook.frames(from)                   // the page's frames: [index, start ms, ms, held]
//   storybook.audio()                        // what Web Audio started, what failed to decode
//   storybook.java                           // every call the app made to its Java side
//   storybook.onAnalytics = (id, kind) => …  // analytics events (logged by default)
//   storybook.readyAfterMs                   // how long the page took to start
//
// Settings (index.html?seed=7&script): each becomes an option of the program,
// which checks them; the page shows what it refuses.
'use strict';

(function() {
  var statusBox = document.getElementById('status');
  var overlay = document.getElementById('overlay');
  var downloads = document.getElementById('downloads');

  function setStatus(text) {
    statusBox.textContent = text || '';
  }

  function show(node) {
    overlay.replaceChildren(node);
    overlay.hidden = false;
  }

  function hide() {
    overlay.hidden = true;
    overlay.replaceChildren();
  }

  function box(text) {
    var b = document.createElement('div');
    b.className = 'box';
    var p = document.createElement(text.indexOf('\n') >= 0 ? 'pre' : 'p');
    p.textContent = text;
    b.appendChild(p);
    return b;
  }

  // ?seed=7&tablet → --seed=7 --tablet
  var args = [];
  new URLSearchParams(location.search).forEach(function(value, key) {
    args.push('--' + key + (value === '' ? '' : '=' + value));
  });
  var scripted = args.some(function(a) { return a === '--script'; });

  var resolveReady, failReady;
  var ready = new Promise(function(resolve, reject) {
    resolveReady = resolve;
    failReady = reject;
  });

  var queue = ready;  // the commands, one at a time
  var storybook = {
    ready: ready,
    options: args,
    java: [],
    onAnalytics: function(id, kind) {
      console.log('analytics: ' + id + ' ' + kind);
    },

    // One line of a script, answered as `storybook --headless --script -` answers it.
    // Lines run one after another, in the order they were given.
    command: function(line) {
      var run = function() {
        var word = String(line).trim().split(/\s+/)[0];
        return (word === 'net' ? settle(10000) : Promise.resolve()).then(function() {
          var answer = Module.ccall('web_command', 'string', ['string'], [String(line)]);
          return Module.syncData().then(function() { return answer; });
        });
      };
      var answer = queue.then(run);
      queue = answer.catch(function() {});
      return answer;
    },

    // The trace's events from the `from`th on, as objects.
    trace: function(from) {
      var text = Module.ccall('web_trace', 'string', ['number'], [from || 0]);
      return text.split('\n').filter(function(l) { return l; }).map(function(l) {
        return JSON.parse(l);
      });
    },

    // The page's own frames from the `from`th on: [index, start ms, ms spent
    // in the program, whether the last screen was held while the next one's
    // pictures came in].
    frames: function(from) {
      return JSON.parse(Module.ccall('web_frames', 'string', ['number'], [from || 0]));
    },

    audio: function() {
      var a = Module.engAudio;
      return a ? {state: a.ctx ? a.ctx.state : 'closed', played: a.played.slice(),
                  failed: a.failed.slice()} : null;
    },

    // Saves the writable folder to IndexedDB now.
    sync: function() {
      return ready.then(function() { return Module.syncData(); });
    },
  };
  window.storybook = storybook;

  // The network answers between frames: wait for it in the page's own time.
  function settle(limitMs) {
    var until = performance.now() + limitMs;
    return new Promise(function(resolve) {
      (function poll() {
        if (Module.ccall('web_net_settled', 'number', [], []) || performance.now() >= until) {
          resolve();
          return;
        }
        setTimeout(poll, 20);
      })();
    });
  }

  var page = {
    playMovie: function(blob, done) {
      var v = document.createElement('video');
      v.src = URL.createObjectURL(blob);
      v.autoplay = true;
      v.playsInline = true;
      var over = false;
      var end = function() {
        if (over) return;
        over = true;
        URL.revokeObjectURL(v.src);
        hide();
        done();
      };
      v.addEventListener('ended', end);
      v.addEventListener('error', end);
      v.addEventListener('click', end);
      show(v);
      v.play().catch(function() {
        // Browsers may refuse sound before a touch: play it silent instead.
        v.muted = true;
        v.play().catch(end);
      });
    },

    ask: function(question, answer) {
      var b = box(question);
      [['No', false], ['Yes', true]].forEach(function(choice) {
        var button = document.createElement('button');
        button.textContent = choice[0];
        button.addEventListener('click', function() {
          hide();
          answer(choice[1]);
        });
        b.appendChild(button);
      });
      show(b);
    },

    closed: function() {
      show(box('The book is closed. Reload the page to open it again.'));
    },

    failed: function(why) {
      setStatus('');
      show(box(why));
      failReady(new Error(why));
    },

    openAddress: function(url) {
      window.open(url, '_blank', 'noopener');
    },

    offerDownload: function(blob, name) {
      var a = document.createElement('a');
      a.href = URL.createObjectURL(blob);
      a.download = name;
      a.textContent = 'Save the picture (' + name + ')';
      downloads.replaceChildren(a);
      setTimeout(function() {
        if (a.parentNode) a.remove();
        URL.revokeObjectURL(a.href);
      }, 30000);
    },
  };

  window.Module = {
    canvas: document.getElementById('canvas'),
    arguments: args,
    page: page,
    storybook: storybook,
    preRun: [function() {
      // The writable folder comes back from IndexedDB before the app starts.
      var FS = Module.FS;
      FS.mkdir('/data');
      FS.mount(FS.filesystems.IDBFS, {}, '/data');
      Module.addRunDependency('data');
      FS.syncfs(true, function(err) {
        if (err) console.warn('page: the saved data could not be read: ' + err);
        Module.removeRunDependency('data');
      });
    }],
    postRun: [function() {
      setStatus('');
      storybook.readyAfterMs = performance.now();  // since the page was asked for
      resolveReady();
    }],
    setStatus: function(text) {
      // "Downloading data... (1234/5678)" while the pack comes in.
      var m = /\((\d+)\/(\d+)\)/.exec(text || '');
      setStatus(m ? 'Loading the book… ' + Math.floor(100 * m[1] / m[2]) + '%' : text ? 'Loading the book…' : '');
    },
    print: function(text) {
      console.log(text);
    },
    printErr: function(text) {
      console.warn(text);
    },
    onAbort: function(what) {
      page.failed('The book stopped: ' + what);
    },
  };

  // Whatever the app wrote reaches IndexedDB before the page goes.
  window.addEventListener('pagehide', function() {
    if (Module.syncData) Module.syncData();
  });
  if (scripted) document.title = 'Storybook (scripted)';
})();
