package com.ovaleaf.nativetools;

import android.content.Context;
import android.content.pm.PackageManager;
import android.util.Log;

/**
 * The Java side's answers to the native library: the tablet flag, the end of
 * the intro movie and the close dialog's answer (all to be called on the GL
 * thread), and the installed-app test the library asks for.
 */
public final class AndroidToolsForNative {
    private static Context context;

    private AndroidToolsForNative() {}

    /** The app's context, for the package manager; set by the activity before the library starts. */
    public static void setContext(Context appContext) {
        context = appContext;
    }

    /** Called by the library: is the app with this package name installed? */
    public static boolean isAppInstalled(String pkg) {
        if (context == null || pkg == null) {
            Log.w("storybook", "isAppInstalled before the activity started");
            return false;
        }
        try {
            context.getPackageManager().getPackageInfo(pkg, 0);
            return true;
        } catch (PackageManager.NameNotFoundException e) {
            return false;
        }
    }

    public static native void nativeisPad(boolean isPad);

    public static native void nativePlayMovieEnd();

    public static native void nativeCloseApp();

    public static native void nativeCancleCloseApp();
}
