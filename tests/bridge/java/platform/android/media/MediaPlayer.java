package android.media;

import com.ovaleaf.bridgetest.Journal;

import java.io.IOException;

/**
 * Stand-in for the platform's media player: notes every call as
 * "MediaPlayer#N.method(...)" with files by their last name. A file ending in
 * ".bad" can't be read (IOException); one named "forbidden..." raises the
 * SecurityException the platform raises for a file it may not open.
 */
public class MediaPlayer {
    private static int players;
    private final int number = ++players;
    private boolean started, paused;

    private void note(String call, Object... args) {
        Journal.note("MediaPlayer#" + number + "." + call, args);
    }

    static String file(String path) {
        return path.substring(path.lastIndexOf('/') + 1);
    }

    public void setDataSource(String path) throws IOException {
        note("setDataSource", file(path));
        if (file(path).startsWith("forbidden")) throw new SecurityException("no access to " + file(path));
        if (path.endsWith(".bad")) throw new IOException("cannot read " + file(path));
    }

    public void prepare() throws IOException {
        note("prepare");
    }

    public void setLooping(boolean loop) {
        note("setLooping", loop);
    }

    public void setVolume(float left, float right) {
        note("setVolume", left, right);
    }

    public void start() {
        note("start");
        started = true;
        paused = false;
    }

    public void pause() {
        note("pause");
        paused = true;
    }

    public void stop() {
        note("stop");
        started = false;
    }

    public boolean isPlaying() {
        return started && !paused;
    }

    public void release() {
        note("release");
        started = false;
    }
}
