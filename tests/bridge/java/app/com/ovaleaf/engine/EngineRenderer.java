package com.ovaleaf.engine;

/**
 * Stand-in for the engine's GL view renderer: the native methods the activity
 * calls on its drawing thread (surface, frames, pause and resume, touches, back).
 */
public final class EngineRenderer {
    private EngineRenderer() {}

    public static native void nativeSetPaths(String assetDir, String writableDir);

    public static native void nativeInit(int width, int height);

    public static native void nativeOnSurfaceChanged(int width, int height);

    public static native boolean nativeRender();

    public static native void nativeOnPause();

    public static native void nativeOnResume();

    public static native void nativeTouchesBegin(int id, float x, float y);

    public static native void nativeTouchesMove(int id, float x, float y);

    public static native void nativeTouchesEnd(int id, float x, float y);

    public static native void nativeTouchesCancel(int id, float x, float y);

    public static native void nativeKeyBack();

    public static native void nativeOnDestroy();
}
