package com.ovaleaf.engine;

import android.media.AudioManager;
import android.media.MediaPlayer;
import android.media.SoundPool;

import java.io.IOException;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.HashSet;
import java.util.Iterator;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Set;

/**
 * The engine's sound on the phone: the background music through a media
 * player, the effects through a sound pool. The native library calls these
 * static methods on its drawing thread with full paths of unpacked asset files.
 *
 * Effect ids are the native side's: each playEffect brings the id the app will
 * stop it by. The pool loads samples in the background, so an effect asked for
 * before its sample is ready starts when the load is reported; the report comes
 * on another thread, hence every method holds the class lock.
 */
public final class EngineSound {
    private static final int MAX_STREAMS = 16;
    // Streams of effects that ended by themselves are never reported; the
    // oldest are forgotten past this many (the pool has long reused them).
    private static final int REMEMBERED_STREAMS = 64;

    private static final class Stream {
        final int sound;
        final boolean loop;
        int stream;  // 0 while the sample is still loading

        Stream(int sound, boolean loop) {
            this.sound = sound;
            this.loop = loop;
        }
    }

    private static SoundPool pool;
    private static MediaPlayer music;
    private static boolean musicPaused;
    // A music file prepared ahead of its playMusic.
    private static MediaPlayer next;
    private static String nextPath;
    private static float musicVolume = 1f;
    private static float effectsVolume = 1f;

    private static final Map<String, Integer> sounds = new HashMap<>();  // path -> sample
    private static final Set<Integer> ready = new HashSet<>();           // samples loaded
    private static final Set<Integer> failed = new HashSet<>();          // samples that won't load
    private static final LinkedHashMap<Integer, Stream> streams =
            new LinkedHashMap<Integer, Stream>() {  // effect id -> its stream
                @Override
                protected boolean removeEldestEntry(Map.Entry<Integer, Stream> eldest) {
                    return size() > REMEMBERED_STREAMS;
                }
            };

    private EngineSound() {}

    public static synchronized boolean open() {
        if (pool != null) return true;
        pool = new SoundPool(MAX_STREAMS, AudioManager.STREAM_MUSIC, 0);
        pool.setOnLoadCompleteListener(new SoundPool.OnLoadCompleteListener() {
            @Override
            public void onLoadComplete(SoundPool p, int sample, int status) {
                loaded(p, sample, status);
            }
        });
        return true;
    }

    public static synchronized void close() {
        stopMusic();
        dropNext();
        if (pool != null) pool.release();
        pool = null;
        sounds.clear();
        ready.clear();
        failed.clear();
        streams.clear();
    }

    // ---- music

    public static synchronized boolean playMusic(String path, boolean loop) {
        stopMusic();
        MediaPlayer p;
        if (path.equals(nextPath)) {
            p = next;
            next = null;
            nextPath = null;
        } else {
            p = prepared(path);
        }
        if (p == null) return false;
        p.setLooping(loop);
        p.setVolume(musicVolume, musicVolume);
        p.start();
        music = p;
        return true;
    }

    public static synchronized void stopMusic() {
        if (music != null) {
            music.stop();
            music.release();
        }
        music = null;
        musicPaused = false;
    }

    public static synchronized void pauseMusic() {
        if (music != null && music.isPlaying()) {
            music.pause();
            musicPaused = true;
        }
    }

    public static synchronized void resumeMusic() {
        if (music != null && musicPaused) music.start();
        musicPaused = false;
    }

    public static synchronized boolean preloadMusic(String path) {
        if (path.equals(nextPath)) return true;
        dropNext();
        next = prepared(path);
        if (next != null) nextPath = path;
        return next != null;
    }

    public static synchronized boolean isMusicPlaying() {
        return music != null && music.isPlaying();
    }

    public static synchronized void setMusicVolume(float volume) {
        musicVolume = volume;
        if (music != null) music.setVolume(volume, volume);
    }

    // A player ready to start, or null when the file can't be played.
    private static MediaPlayer prepared(String path) {
        MediaPlayer p = new MediaPlayer();
        boolean ok = false;
        try {
            p.setDataSource(path);
            p.prepare();
            ok = true;
            return p;
        } catch (IOException e) {
            return null;
        } finally {
            if (!ok) p.release();
        }
    }

    private static void dropNext() {
        if (next != null) next.release();
        next = null;
        nextPath = null;
    }

    // ---- effects

    public static synchronized boolean playEffect(String path, boolean loop, int id) {
        Integer sound = sample(path);
        if (sound == null) return false;
        Stream s = new Stream(sound, loop);
        if (ready.contains(sound) && !start(s)) return false;
        streams.put(id, s);
        return true;
    }

    public static synchronized void stopEffect(int id) {
        Stream s = streams.remove(id);
        if (s != null && s.stream != 0) pool.stop(s.stream);
    }

    public static synchronized void stopAllEffects() {
        for (Stream s : streams.values())
            if (s.stream != 0) pool.stop(s.stream);
        streams.clear();
    }

    public static synchronized boolean preloadEffect(String path) {
        return sample(path) != null;
    }

    public static synchronized void unloadEffect(String path) {
        Integer sound = sounds.remove(path);
        if (sound == null) return;
        forget(sound);
        pool.unload(sound);
    }

    public static synchronized void setEffectsVolume(float volume) {
        effectsVolume = volume;
        for (Stream s : streams.values())
            if (s.stream != 0) pool.setVolume(s.stream, volume, volume);
    }

    // The pool's sample for a file, loading it on first use; null when it can't.
    private static Integer sample(String path) {
        if (pool == null) return null;
        Integer known = sounds.get(path);
        if (known != null) return known;
        int sound = pool.load(path, 1);
        // A load may be reported as failed before load() has even returned.
        if (sound == 0 || failed.remove(sound)) return null;
        sounds.put(path, sound);
        return sound;
    }

    private static boolean start(Stream s) {
        s.stream = pool.play(s.sound, effectsVolume, effectsVolume, 1, s.loop ? -1 : 0, 1f);
        return s.stream != 0;
    }

    // Stops and forgets the effects of one sample.
    private static void forget(int sound) {
        ready.remove(sound);
        for (Iterator<Stream> it = streams.values().iterator(); it.hasNext(); ) {
            Stream s = it.next();
            if (s.sound != sound) continue;
            if (s.stream != 0) pool.stop(s.stream);
            it.remove();
        }
    }

    private static synchronized void loaded(SoundPool p, int sound, int status) {
        if (p != pool) return;  // a pool since closed
        if (status != 0) {
            failed.add(sound);
            sounds.values().remove(sound);
            forget(sound);
            return;
        }
        ready.add(sound);
        // Effects asked for while the sample was loading start now.
        List<Integer> dead = new ArrayList<>();
        for (Map.Entry<Integer, Stream> e : streams.entrySet()) {
            Stream s = e.getValue();
            if (s.sound == sound && s.stream == 0 && !start(s)) dead.add(e.getKey());
        }
        for (Integer id : dead) streams.remove(id);
    }
}
