package com.ovaleaf.bridgetest;

/** The activity of the Java-call test: running, without the app's library. */
public final class ProbeActivity extends TestActivity {
    @Override
    protected void startLibrary() {}
}
