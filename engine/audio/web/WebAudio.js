// Web Audio for WebAudioDriver.cpp. Every file is read from the page's file
// system and decoded once; music and effects play through a gain each. A sound
// starts once its file is decoded, unless it was stopped (or the music paused)
// meanwhile. Browsers hold sound back until a person touches the page, so the
// first touch, click or key starts the context.
//
// Module.engAudio.played lists what was started, and .failed what would not
// decode: the page's tests read them.
mergeInto(LibraryManager.library, {
  $EngAudio: {
    ctx: null,
    gains: null,   // [effects, music]
    buffers: null, // path -> {buffer, failed, waiting: [function]}
    music: null,   // {path, loop, buffer, source, startedAt, offset, paused, ended}
    effects: null, // id -> {path, source, stopped}
    played: null,  // {kind, path, at}: each sound that started
    failed: null,  // paths that did not decode
    unlock: null,

    note: function(list, entry) {
      list.push(entry);
      if (list.length > 2000) list.splice(0, list.length - 2000);
    },

    // Decodes `path` once; calls `then(buffer)` when it is (at once if it is).
    whenDecoded: function(path, then) {
      var e = EngAudio.buffers[path];
      if (!e) {
        e = EngAudio.buffers[path] = {buffer: null, failed: false, waiting: []};
        var bytes;
        try {
          bytes = FS.readFile(path);
        } catch (err) {
          e.failed = true;
        }
        if (bytes) {
          EngAudio.ctx.decodeAudioData(bytes.buffer).then(function(buffer) {
            e.buffer = buffer;
            var waiting = e.waiting;
            e.waiting = [];
            waiting.forEach(function(f) { f(buffer); });
          }, function(err) {
            e.failed = true;
            e.waiting = [];
            EngAudio.note(EngAudio.failed, path);
            console.warn('audio: cannot decode ' + path + ' (' + err + ')');
          });
        }
      }
      if (then && e.buffer) then(e.buffer);
      else if (then && !e.failed) e.waiting.push(then);
      return !e.failed;
    },

    startMusic: function(m, offset) {
      var s = EngAudio.ctx.createBufferSource();
      s.buffer = m.buffer;
      s.loop = m.loop;
      s.connect(EngAudio.gains[1]);
      s.onended = function() {
        if (m.source === s) {
          m.source = null;
          m.ended = true;
        }
      };
      m.startedAt = EngAudio.ctx.currentTime - offset;
      s.start(0, m.buffer.duration > 0 ? offset % m.buffer.duration : 0);
      m.source = s;
      EngAudio.note(EngAudio.played, {kind: 'music', path: m.path, at: performance.now()});
    },

    stopSource: function(s) {
      if (!s) return;
      s.onended = null;
      try {
        s.stop();
      } catch (err) {
      }
      s.disconnect();
    },
  },

  eng_audio_open__deps: ['$EngAudio'],
  eng_audio_open: function() {
    var Context = typeof AudioContext !== 'undefined' ? AudioContext
                : typeof webkitAudioContext !== 'undefined' ? webkitAudioContext : null;
    if (!Context) return 0;
    var ctx;
    try {
      ctx = new Context();
    } catch (err) {
      console.warn('audio: no AudioContext (' + err + ')');
      return 0;
    }
    EngAudio.ctx = ctx;
    EngAudio.gains = [ctx.createGain(), ctx.createGain()];
    EngAudio.gains.forEach(function(g) { g.connect(ctx.destination); });
    EngAudio.buffers = {};
    EngAudio.music = null;
    EngAudio.effects = {};
    EngAudio.played = EngAudio.played || [];
    EngAudio.failed = EngAudio.failed || [];
    var events = ['pointerdown', 'mousedown', 'touchstart', 'touchend', 'keydown'];
    EngAudio.unlock = function() {
      if (ctx.state === 'running') {
        events.forEach(function(e) { window.removeEventListener(e, EngAudio.unlock, true); });
        return;
      }
      ctx.resume();
    };
    events.forEach(function(e) { window.addEventListener(e, EngAudio.unlock, true); });
    Module['engAudio'] = EngAudio;
    return 1;
  },

  eng_audio_close__deps: ['$EngAudio'],
  eng_audio_close: function() {
    if (!EngAudio.ctx) return;
    if (EngAudio.music) EngAudio.stopSource(EngAudio.music.source);
    for (var id in EngAudio.effects) EngAudio.stopSource(EngAudio.effects[id].source);
    EngAudio.ctx.close();
    EngAudio.ctx = null;
    EngAudio.music = null;
    EngAudio.effects = {};
    EngAudio.buffers = {};
  },

  eng_audio_load__deps: ['$EngAudio'],
  eng_audio_load: function(path) {
    return EngAudio.whenDecoded(UTF8ToString(path), null) ? 1 : 0;
  },

  eng_audio_play_music__deps: ['$EngAudio', 'eng_audio_stop_music'],
  eng_audio_play_music: function(pathPtr, loop) {
    _eng_audio_stop_music();
    var path = UTF8ToString(pathPtr);
    var m = {path: path, loop: !!loop, buffer: null, source: null, startedAt: 0, offset: 0,
             paused: false, ended: false};
    EngAudio.music = m;
    return EngAudio.whenDecoded(path, function(buffer) {
      m.buffer = buffer;
      if (EngAudio.music === m && !m.paused) EngAudio.startMusic(m, 0);
    }) ? 1 : 0;
  },

  eng_audio_stop_music__deps: ['$EngAudio'],
  eng_audio_stop_music: function() {
    var m = EngAudio.music;
    if (!m) return;
    EngAudio.stopSource(m.source);
    EngAudio.music = null;
  },

  eng_audio_pause_music__deps: ['$EngAudio'],
  eng_audio_pause_music: function() {
    var m = EngAudio.music;
    if (!m || m.paused) return;
    m.paused = true;
    if (m.source) {
      m.offset = EngAudio.ctx.currentTime - m.startedAt;
      EngAudio.stopSource(m.source);
      m.source = null;
    }
  },

  eng_audio_resume_music__deps: ['$EngAudio'],
  eng_audio_resume_music: function() {
    var m = EngAudio.music;
    if (!m || !m.paused) return;
    m.paused = false;
    if (m.buffer && !m.ended) EngAudio.startMusic(m, m.offset);
  },

  eng_audio_music_playing__deps: ['$EngAudio'],
  eng_audio_music_playing: function() {
    var m = EngAudio.music;
    return m && !m.paused && !m.ended ? 1 : 0;
  },

  eng_audio_set_volume__deps: ['$EngAudio'],
  eng_audio_set_volume: function(music, volume) {
    EngAudio.gains[music ? 1 : 0].gain.value = volume;
  },

  eng_audio_play_effect__deps: ['$EngAudio'],
  eng_audio_play_effect: function(id, pathPtr, loop) {
    var path = UTF8ToString(pathPtr);
    var fx = {path: path, source: null, stopped: false};
    EngAudio.effects[id] = fx;
    var ok = EngAudio.whenDecoded(path, function(buffer) {
      if (fx.stopped) return;
      var s = EngAudio.ctx.createBufferSource();
      s.buffer = buffer;
      s.loop = !!loop;
      s.connect(EngAudio.gains[0]);
      s.onended = function() {
        if (EngAudio.effects[id] === fx) delete EngAudio.effects[id];
      };
      s.start();
      fx.source = s;
      EngAudio.note(EngAudio.played, {kind: 'effect', path: path, at: performance.now()});
    });
    if (!ok) delete EngAudio.effects[id];
    return ok ? 1 : 0;
  },

  eng_audio_stop_effect__deps: ['$EngAudio'],
  eng_audio_stop_effect: function(id) {
    var fx = EngAudio.effects[id];
    if (!fx) return;
    fx.stopped = true;
    EngAudio.stopSource(fx.source);
    delete EngAudio.effects[id];
  },

  eng_audio_stop_all_effects__deps: ['$EngAudio', 'eng_audio_stop_effect'],
  eng_audio_stop_all_effects: function() {
    Object.keys(EngAudio.effects).forEach(function(id) { _eng_audio_stop_effect(id); });
  },

  eng_audio_unload__deps: ['$EngAudio'],
  eng_audio_unload: function(path) {
    delete EngAudio.buffers[UTF8ToString(path)];
  },
});
