package com.ovaleaf.bridgetest;

/** Loads the native probe library and lets it call the stand-in Java side. */
public final class Probe {
    static {
        System.load(System.getProperty("bridge.library"));
        new ProbeActivity().performCreate();
    }

    public static int ticks;

    private Probe() {}

    /** Runs every native-to-Java call; answers one line per call, then the native log. */
    public static native String runAll();

    public static void boom() {
        throw new IllegalStateException("boom from Java");
    }

    public static void tick(String text, int n) {
        ticks++;
    }
}
