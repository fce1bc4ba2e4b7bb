package android.media;

import android.content.Context;
import com.ovaleaf.bridgetest.Journal;

/** Stand-in: the gallery's scanner. */
public final class MediaScannerConnection {
    public interface OnScanCompletedListener {
        void onScanCompleted(String path, Object uri);
    }

    private MediaScannerConnection() {}

    public static void scanFile(Context context, String[] paths, String[] mimeTypes,
                                OnScanCompletedListener callback) {
        for (String p : paths) Journal.note("scanFile", p);
    }
}
