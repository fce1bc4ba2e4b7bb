package com.ovaleaf.story.tinyfolio;

import android.Manifest;
import android.app.Activity;
import android.content.Context;
import android.content.pm.PackageInfo;
import android.content.pm.PackageManager;
import android.content.res.Configuration;
import android.net.ConnectivityManager;
import android.net.NetworkInfo;
import android.os.Build;
import android.os.Bundle;
import android.util.Log;
import android.view.KeyEvent;
import com.ovaleaf.engine.AssetPack;
import com.ovaleaf.engine.EngineRenderer;
import com.ovaleaf.engine.EngineView;
import com.ovaleaf.engine.PictureGallery;
import com.ovaleaf.nativetools.AndroidToolsForNative;
import java.io.File;
import java.util.ArrayList;
import java.util.List;

/**
 * The activity hosting the native library. Its static methods are what the
 * library calls (on its GL thread); each is handed to the running activity,
 * whose host app implements what the platform alone cannot do: the movie, the
 * dialog, the download and the analytics service.
 *
 * On start the asset pack is copied out of the APK's assets (the library reads
 * files by path) when the copy there is missing or of another version; the
 * library starts only once it is whole. Saved pictures go to the gallery.
 */
public abstract class PindleGameActivity extends Activity {
    private static final String TAG = "storybook";
    private static final int ASK_STORAGE = 0x5b00;
    private static volatile PindleGameActivity current;

    private EngineView view;
    private volatile boolean destroyed;
    private final List<String> picturesWaiting = new ArrayList<>();  // for the storage permission

    // ---------------------------------------------------------------- for the host app

    /** The folder of the APK's assets that holds the pack; null when assetDir() is ready as it is. */
    protected String packInApk() {
        return "pack";
    }

    /** The folder the library reads the asset pack from (by default the copy in the files folder). */
    protected String assetDir() {
        return new File(getFilesDir(), "pack").getPath();
    }

    /** The version of the pack inside the APK: a copy of another version is made anew. */
    protected String packVersion() {
        try {
            PackageInfo info = getPackageManager().getPackageInfo(getPackageName(), 0);
            return info.versionCode + "-" + info.lastUpdateTime;
        } catch (PackageManager.NameNotFoundException e) {
            return "unknown";
        }
    }

    /** The gallery album saved pictures go to (Pictures/ALBUM). */
    protected String galleryAlbum() {
        return "Storybook";
    }

    /** Runs work that must stay off the UI thread (unpacking, the gallery). */
    protected void runInBackground(Runnable work) {
        new Thread(work, "storybook-background").start();
    }

    /** Plays the intro movie; calls movieFinished() when it ends or is skipped. */
    protected abstract void playIntroMovie();

    /** Asks whether to close the app; answers through closeDialogAnswered(). */
    protected abstract void showCloseDialog();

    /** Opens the publisher's WeChat page. */
    protected abstract void openWeixin();

    /** Downloads a recommended app: {"appname", "downurl", "apppackage"}. */
    protected abstract void downloadApp(String json);

    /** Forwards an analytics event (0 a click, 1 a page view begins, 2 it ends). */
    protected abstract void analyticsEvent(String id, int kind);

    /** Loads the native library; a host may load it from elsewhere. */
    protected void loadNativeLibrary() {
        System.loadLibrary("storybook");
    }

    /**
     * Unpacks the asset pack when needed, off the UI thread, then starts the
     * library on the UI thread (not at all if the activity went away meanwhile).
     */
    protected void prepareAndStart() {
        final String inApk = packInApk();
        if (inApk == null) {
            startLibrary();
            return;
        }
        final File target = new File(assetDir());
        final String version = packVersion();
        if (holdsFilesDir(target)) {
            // Unpacking empties its folder first: never the one with the app's own files.
            Log.e(TAG, "the asset pack's folder " + target + " holds the files folder; not unpacked");
            startLibrary();
            return;
        }
        if (AssetPack.isUnpacked(target, version)) {
            startLibrary();
            return;
        }
        runInBackground(() -> {
            if (!AssetPack.unpack(getAssets(), inApk, target, version))
                Log.e(TAG, "starting without a whole asset pack");
            runOnUiThread(() -> {
                if (!destroyed) startLibrary();
            });
        });
    }

    private boolean holdsFilesDir(File target) {
        try {
            String files = getFilesDir().getCanonicalPath() + File.separator;
            String dir = target.getCanonicalPath() + File.separator;
            return files.startsWith(dir);
        } catch (java.io.IOException e) {
            return true;
        }
    }

    /** Loads the library, gives it the tablet flag and shows its view. */
    protected void startLibrary() {
        loadNativeLibrary();
        AndroidToolsForNative.nativeisPad(isTablet());
        EngineRenderer renderer = new EngineRenderer(assetDir(), getFilesDir().getAbsolutePath(),
                () -> runOnUiThread(this::finish));
        view = new EngineView(this, renderer);
        setContentView(view);
    }

    /** Whether the screen is a tablet's (the canvas then keeps its aspect). */
    protected boolean isTablet() {
        int size = getResources().getConfiguration().screenLayout & Configuration.SCREENLAYOUT_SIZE_MASK;
        return size >= Configuration.SCREENLAYOUT_SIZE_LARGE;
    }

    /** The intro movie has ended. */
    public final void movieFinished() {
        onGlThread(AndroidToolsForNative::nativePlayMovieEnd);
    }

    /** The close dialog was answered: close the app, or carry on. */
    public final void closeDialogAnswered(boolean close) {
        onGlThread(close ? AndroidToolsForNative::nativeCloseApp : AndroidToolsForNative::nativeCancleCloseApp);
    }

    /** The view the library draws in (null before onCreate). */
    protected final EngineView engineView() {
        return view;
    }

    // ---------------------------------------------------------------- lifecycle

    @Override
    protected void onCreate(Bundle saved) {
        super.onCreate(saved);
        current = this;
        AndroidToolsForNative.setContext(this);
        prepareAndStart();
    }

    @Override
    protected void onPause() {
        super.onPause();
        if (view != null) view.onPause();
    }

    @Override
    protected void onResume() {
        super.onResume();
        if (view != null) view.onResume();
    }

    @Override
    protected void onDestroy() {
        destroyed = true;
        if (view != null) view.destroy();
        if (current == this) current = null;
        super.onDestroy();
    }

    @Override
    public boolean onKeyDown(int keyCode, KeyEvent event) {
        if (keyCode == KeyEvent.KEYCODE_BACK && view != null) {
            view.keyBack();
            return true;
        }
        return super.onKeyDown(keyCode, event);
    }

    private void onGlThread(Runnable r) {
        if (view != null) view.onGlThread(r);
    }

    // ---------------------------------------------------------------- called by the library

    public static void sendMSG_PlayVedio() {
        onUi("sendMSG_PlayVedio", a -> a.playIntroMovie());
    }

    public static void sendMSG_ColoseAPPDialog() {
        onUi("sendMSG_ColoseAPPDialog", a -> a.showCloseDialog());
    }

    public static void sendMSG_toNetWeixing() {
        onUi("sendMSG_toNetWeixing", a -> a.openWeixin());
    }

    /** A picture was saved at path: it is shown in the gallery ("" when saving failed). */
    public static void sendMSG_UpdateMediaImages(String path) {
        onUi("sendMSG_UpdateMediaImages", a -> a.pictureSaved(path));
    }

    public static void sendMSG_downApp(String json) {
        onUi("sendMSG_downApp", a -> a.downloadApp(json));
    }

    public static boolean isNetWork() {
        PindleGameActivity a = current;
        if (a == null) return false;
        ConnectivityManager cm = (ConnectivityManager) a.getSystemService(Context.CONNECTIVITY_SERVICE);
        NetworkInfo info = cm == null ? null : cm.getActiveNetworkInfo();
        return info != null && info.isConnected();
    }

    public static void sendMSG_UmengAnalytics(String id, int kind) {
        PindleGameActivity a = current;
        if (a != null) a.analyticsEvent(id, kind);
    }

    /**
     * Puts a copy of the saved picture into the gallery (the library's own copy
     * is in the private files folder, which the gallery does not see). Before
     * Android 10 that needs the storage permission, asked for here once.
     */
    protected void pictureSaved(String path) {
        if (path == null || path.isEmpty()) return;
        if (Build.VERSION.SDK_INT < 29
                && checkSelfPermission(Manifest.permission.WRITE_EXTERNAL_STORAGE) != PackageManager.PERMISSION_GRANTED) {
            synchronized (picturesWaiting) {
                picturesWaiting.add(path);
            }
            requestPermissions(new String[] {Manifest.permission.WRITE_EXTERNAL_STORAGE}, ASK_STORAGE);
            return;
        }
        addToGallery(path);
    }

    @Override
    public void onRequestPermissionsResult(int requestCode, String[] permissions, int[] results) {
        if (requestCode != ASK_STORAGE) return;
        List<String> paths;
        synchronized (picturesWaiting) {
            paths = new ArrayList<>(picturesWaiting);
            picturesWaiting.clear();
        }
        boolean granted = results.length > 0 && results[0] == PackageManager.PERMISSION_GRANTED;
        for (String p : paths) {
            if (granted) addToGallery(p);
            else Log.w(TAG, "gallery: no storage permission; " + p + " stays in the app only");
        }
    }

    private void addToGallery(final String path) {
        final long now = System.currentTimeMillis();
        runInBackground(() -> PictureGallery.add(getContentResolver(), new File(path), galleryAlbum(), now));
    }

    private interface Step {
        void run(PindleGameActivity a);
    }

    private static void onUi(String what, Step step) {
        PindleGameActivity a = current;
        if (a == null) {
            Log.w(TAG, what + ": no activity is running");
            return;
        }
        a.runOnUiThread(() -> step.run(a));
    }
}
