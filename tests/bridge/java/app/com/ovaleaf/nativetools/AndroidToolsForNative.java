package com.ovaleaf.nativetools;

import com.ovaleaf.bridgetest.Journal;

/** Stand-in for the app's tools class: the installed-app test and the native entry points. */
public final class AndroidToolsForNative {
    private AndroidToolsForNative() {}

    public static boolean isAppInstalled(String pkg) {
        Journal.note("isAppInstalled", pkg);
        return "com.ovaleaf.installed".equals(pkg);
    }

    public static native void nativeisPad(boolean isPad);

    public static native void nativePlayMovieEnd();

    public static native void nativeCloseApp();

    public static native void nativeCancleCloseApp();
}
