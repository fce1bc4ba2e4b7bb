package com.ovaleaf.engine;

import android.opengl.GLSurfaceView;
import javax.microedition.khronos.egl.EGLConfig;
import javax.microedition.khronos.opengles.GL10;

/**
 * The GL view's renderer: the library's drawing surface, frames, pause and
 * resume, touches and the back key. Every method runs on the GL thread (the
 * view queues the others there), which is the library's drawing thread.
 */
public final class EngineRenderer implements GLSurfaceView.Renderer {
    /** Told once the library has ended the app (the activity then finishes). */
    public interface EndListener {
        void onAppEnded();
    }

    private final String assetDir, writableDir;
    private final EndListener ended;
    private boolean pathsGiven, surfaceNew, endReported;

    /** assetDir: the unpacked asset pack; writableDir: the app's files folder. */
    public EngineRenderer(String assetDir, String writableDir, EndListener ended) {
        this.assetDir = assetDir;
        this.writableDir = writableDir;
        this.ended = ended;
    }

    @Override
    public void onSurfaceCreated(GL10 gl, EGLConfig config) {
        if (!pathsGiven) {
            nativeSetPaths(assetDir, writableDir);
            pathsGiven = true;
        }
        surfaceNew = true;
    }

    @Override
    public void onSurfaceChanged(GL10 gl, int width, int height) {
        // A new surface (the first, or after the context was lost) starts the
        // drawing over; a changed one only changes size.
        if (surfaceNew) {
            nativeInit(width, height);
            surfaceNew = false;
        } else {
            nativeOnSurfaceChanged(width, height);
        }
    }

    @Override
    public void onDrawFrame(GL10 gl) {
        if (!nativeRender() && !endReported) {
            endReported = true;
            if (ended != null) ended.onAppEnded();
        }
    }

    public void handlePause() {
        nativeOnPause();
    }

    public void handleResume() {
        nativeOnResume();
    }

    public void handleTouchBegan(int id, float x, float y) {
        nativeTouchesBegin(id, x, y);
    }

    public void handleTouchMoved(int id, float x, float y) {
        nativeTouchesMove(id, x, y);
    }

    public void handleTouchEnded(int id, float x, float y) {
        nativeTouchesEnd(id, x, y);
    }

    public void handleTouchCancelled(int id, float x, float y) {
        nativeTouchesCancel(id, x, y);
    }

    public void handleKeyBack() {
        nativeKeyBack();
    }

    public void handleDestroy() {
        nativeOnDestroy();
    }

    private static native void nativeSetPaths(String assetDir, String writableDir);

    private static native void nativeInit(int width, int height);

    private static native void nativeOnSurfaceChanged(int width, int height);

    private static native boolean nativeRender();

    private static native void nativeOnPause();

    private static native void nativeOnResume();

    private static native void nativeTouchesBegin(int id, float x, float y);

    private static native void nativeTouchesMove(int id, float x, float y);

    private static native void nativeTouchesEnd(int id, float x, float y);

    private static native void nativeTouchesCancel(int id, float x, float y);

    private static native void nativeKeyBack();

    private static native void nativeOnDestroy();
}
