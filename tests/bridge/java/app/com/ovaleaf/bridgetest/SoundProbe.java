package com.ovaleaf.bridgetest;

/** Loads the native sound probe, which drives the engine's Java sound driver. */
public final class SoundProbe {
    static {
        System.load(System.getProperty("bridge.library"));
    }

    private SoundProbe() {}

    /** Runs every driver operation; answers one "sound" line per answer, then the native log. */
    public static native String runAll();
}
