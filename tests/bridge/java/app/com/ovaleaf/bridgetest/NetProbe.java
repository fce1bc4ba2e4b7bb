package com.ovaleaf.bridgetest;

/** Loads the native net probe, which drives the engine's HTTP client over EngineHttp. */
public final class NetProbe {
    static {
        System.load(System.getProperty("bridge.library"));
    }

    private NetProbe() {}

    /** Sends every case to the server at base; answers one line per request. */
    public static native String runAll(String base, int unusedPort);
}
