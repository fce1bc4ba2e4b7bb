package android.media;

import com.ovaleaf.bridgetest.Journal;

/**
 * Stand-in for the platform's sound pool: notes every call as
 * "SoundPool.method(...)" with files by their last name. Samples are numbered
 * from 1, streams from 101; a load is reported at once, as failed (status 1)
 * for a file ending in ".bad".
 */
public class SoundPool {
    public interface OnLoadCompleteListener {
        void onLoadComplete(SoundPool pool, int sample, int status);
    }

    private OnLoadCompleteListener listener;
    private int samples, streams = 100;

    public SoundPool(int maxStreams, int streamType, int quality) {
        Journal.note("SoundPool.new", maxStreams, streamType, quality);
    }

    public void setOnLoadCompleteListener(OnLoadCompleteListener l) {
        listener = l;
    }

    public int load(String path, int priority) {
        int sample = ++samples;
        Journal.note("SoundPool.load", MediaPlayer.file(path), priority);
        if (listener != null) listener.onLoadComplete(this, sample, path.endsWith(".bad") ? 1 : 0);
        return sample;
    }

    public int play(int sample, float left, float right, int priority, int loop, float rate) {
        Journal.note("SoundPool.play", sample, left, right, priority, loop, rate);
        return ++streams;
    }

    public void stop(int stream) {
        Journal.note("SoundPool.stop", stream);
    }

    public void setVolume(int stream, float left, float right) {
        Journal.note("SoundPool.setVolume", stream, left, right);
    }

    public boolean unload(int sample) {
        Journal.note("SoundPool.unload", sample);
        return true;
    }

    public void release() {
        Journal.note("SoundPool.release");
    }
}
