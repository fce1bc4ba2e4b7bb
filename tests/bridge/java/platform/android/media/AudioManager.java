package android.media;

/** Stand-in for the platform's audio manager: the stream type constant. */
public final class AudioManager {
    public static final int STREAM_MUSIC = 3;

    private AudioManager() {}
}
