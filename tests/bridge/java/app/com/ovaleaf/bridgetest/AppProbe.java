package com.ovaleaf.bridgetest;

/** The app's own Java calls (JNItools, analytics), made from a library of their own. */
public final class AppProbe {
    private AppProbe() {}

    /** One "app" line per call with its answer, then the native log as "applog" lines. */
    public static native String callAll();
}
