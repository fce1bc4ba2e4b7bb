package com.ovaleaf.engine;

import android.content.ContentResolver;
import android.content.ContentValues;
import android.net.Uri;
import android.os.Build;
import android.os.Environment;
import android.provider.MediaStore;
import android.util.Log;

import java.io.File;
import java.io.FileInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;

/**
 * Puts a copy of a picture the library saved into the device's gallery. The
 * library writes into the app's private folder, which the gallery never
 * indexes, so the picture is handed to MediaStore: from Android 10 into
 * Pictures/ALBUM through the content resolver alone (no permission needed),
 * marked pending until its bytes are written; before that as a file in the
 * shared Pictures/ALBUM folder that MediaStore is told about (which needs
 * WRITE_EXTERNAL_STORAGE, asked for by the activity).
 */
public final class PictureGallery {
    private static final String TAG = "storybook";

    private PictureGallery() {}

    /** What MediaStore is told about the picture (the columns' values, before it is written). */
    public static ContentValues describe(String displayName, String album, long nowMillis, int sdk) {
        ContentValues v = new ContentValues();
        v.put(MediaStore.MediaColumns.DISPLAY_NAME, displayName);
        v.put(MediaStore.MediaColumns.MIME_TYPE, "image/png");
        v.put(MediaStore.MediaColumns.DATE_ADDED, nowMillis / 1000);
        v.put(MediaStore.MediaColumns.DATE_MODIFIED, nowMillis / 1000);
        v.put(MediaStore.Images.ImageColumns.DATE_TAKEN, nowMillis);
        if (sdk >= 29) {
            v.put(MediaStore.MediaColumns.RELATIVE_PATH, Environment.DIRECTORY_PICTURES + "/" + album);
            v.put(MediaStore.MediaColumns.IS_PENDING, 1);
        }
        return v;
    }

    /** The gallery's name for a picture saved at nowMillis: ALBUM-yyyyMMdd-HHmmss.png. */
    public static String nameFor(String album, long nowMillis) {
        java.text.SimpleDateFormat f = new java.text.SimpleDateFormat("yyyyMMdd-HHmmss", java.util.Locale.US);
        return album + "-" + f.format(new java.util.Date(nowMillis)) + ".png";
    }

    /**
     * Copies picture into the gallery's album; answers the new entry, or null
     * (logged) when the picture is missing or the gallery refused it.
     */
    public static Uri add(ContentResolver resolver, File picture, String album, long nowMillis) {
        if (!picture.isFile()) {
            Log.w(TAG, "gallery: no picture at " + picture);
            return null;
        }
        int sdk = Build.VERSION.SDK_INT;
        String name = nameFor(album, nowMillis);
        Uri collection = MediaStore.Images.Media.EXTERNAL_CONTENT_URI;
        File shared = null;
        try {
            ContentValues values;
            if (sdk < 29) {
                // The file goes to the shared folder first, under a name of its
                // own (two photos in one second must not share one); MediaStore
                // is given its path.
                File dir = new File(Environment.getExternalStoragePublicDirectory(Environment.DIRECTORY_PICTURES), album);
                if (!dir.isDirectory() && !dir.mkdirs()) throw new IOException("cannot make " + dir);
                shared = new File(dir, name);
                for (int n = 2; !shared.createNewFile(); n++) {
                    if (n > 999) throw new IOException("no free name for " + name + " in " + dir);
                    name = nameFor(album, nowMillis).replace(".png", "-" + n + ".png");
                    shared = new File(dir, name);
                }
                copy(new FileInputStream(picture), new java.io.FileOutputStream(shared));
                values = describe(name, album, nowMillis, sdk);
                values.put(MediaStore.MediaColumns.DATA, shared.getAbsolutePath());
            } else {
                // MediaStore itself keeps display names apart.
                values = describe(name, album, nowMillis, sdk);
            }
            Uri item = resolver.insert(collection, values);
            if (item == null) throw new IOException("MediaStore refused the picture");
            if (sdk >= 29) {
                try {
                    OutputStream out = resolver.openOutputStream(item);
                    if (out == null) throw new IOException("no stream for " + item);
                    copy(new FileInputStream(picture), out);
                    ContentValues done = new ContentValues();
                    done.put(MediaStore.MediaColumns.IS_PENDING, 0);
                    resolver.update(item, done, null, null);
                } catch (IOException | RuntimeException e) {
                    resolver.delete(item, null, null);  // no half picture in the gallery
                    throw e;
                }
            }
            return item;
        } catch (IOException | RuntimeException e) {
            if (shared != null && shared.exists() && !shared.delete()) Log.w(TAG, "gallery: " + shared + " is left");
            Log.e(TAG, "gallery: " + picture + " was not added: " + e);
            return null;
        }
    }

    private static void copy(InputStream in, OutputStream out) throws IOException {
        try {
            try {
                byte[] buf = new byte[64 * 1024];
                for (int n; (n = in.read(buf)) > 0;) out.write(buf, 0, n);
            } finally {
                out.close();
            }
        } finally {
            in.close();
        }
    }
}
