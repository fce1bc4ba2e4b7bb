package com.ovaleaf.story.tinyfolio;

import android.app.Activity;
import android.content.Context;
import android.content.res.Configuration;
import android.media.MediaScannerConnection;
import android.net.ConnectivityManager;
import android.net.NetworkInfo;
import android.os.Bundle;
import android.util.Log;
import android.view.KeyEvent;
import com.ovaleaf.engine.EngineRenderer;
import com.ovaleaf.engine.EngineView;
import com.ovaleaf.nativetools.AndroidToolsForNative;

/**
 * The activity hosting the native library. Its static methods are what the
 * library calls (on its GL thread); each is handed to the running activity,
 * whose host app implements what the platform alone cannot do: the movie, the
 * dialog, the download, the analytics service, and where the files are.
 */
public abstract class PindleGameActivity extends Activity {
    private static final String TAG = "storybook";
    private static volatile PindleGameActivity current;

    private EngineView view;

    // ---------------------------------------------------------------- for the host app

    /** The folder the asset pack was unpacked to (the library reads files, not APK assets). */
    protected abstract String assetDir();

    /** A PEM file of the certificates https may trust (the system store is not one file). */
    protected abstract String caBundlePath();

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

    /** Loads the library, gives it the tablet flag and shows its view. */
    protected void startLibrary() {
        loadNativeLibrary();
        AndroidToolsForNative.nativeisPad(isTablet());
        EngineRenderer renderer = new EngineRenderer(assetDir(), getFilesDir().getAbsolutePath(),
                caBundlePath(), () -> runOnUiThread(this::finish));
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
        startLibrary();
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

    /** Registers the saved picture with the gallery. */
    protected void pictureSaved(String path) {
        if (path == null || path.isEmpty()) return;
        MediaScannerConnection.scanFile(this, new String[] {path}, null, null);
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
