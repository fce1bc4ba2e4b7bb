package com.ovaleaf.engine;

import android.content.Context;
import android.opengl.GLSurfaceView;
import android.view.MotionEvent;

/**
 * The GL ES 2.0 view the library draws in: hands touches, pause, resume, the
 * back key and the end over to the renderer on the GL thread.
 */
public class EngineView extends GLSurfaceView {
    private final EngineRenderer renderer;

    public EngineView(Context context, EngineRenderer renderer) {
        super(context);
        this.renderer = renderer;
        setEGLContextClientVersion(2);
        setPreserveEGLContextOnPause(true);
        setRenderer(renderer);
    }

    @Override
    public void onPause() {
        queueEvent(renderer::handlePause);
        super.onPause();
    }

    @Override
    public void onResume() {
        super.onResume();
        queueEvent(renderer::handleResume);
    }

    public void keyBack() {
        queueEvent(renderer::handleKeyBack);
    }

    /** Runs on the GL thread (the native side's answers must arrive there). */
    public void onGlThread(Runnable r) {
        queueEvent(r);
    }

    public void destroy() {
        queueEvent(renderer::handleDestroy);
    }

    @Override
    public boolean onTouchEvent(MotionEvent e) {
        final int action = e.getActionMasked();
        final int index = e.getActionIndex();
        final int count = e.getPointerCount();
        final int[] ids = new int[count];
        final float[] xs = new float[count];
        final float[] ys = new float[count];
        for (int i = 0; i < count; i++) {
            ids[i] = e.getPointerId(i);
            xs[i] = e.getX(i);
            ys[i] = e.getY(i);
        }
        queueEvent(() -> {
            switch (action) {
                case MotionEvent.ACTION_DOWN:
                case MotionEvent.ACTION_POINTER_DOWN:
                    renderer.handleTouchBegan(ids[index], xs[index], ys[index]);
                    break;
                case MotionEvent.ACTION_MOVE:
                    for (int i = 0; i < count; i++) renderer.handleTouchMoved(ids[i], xs[i], ys[i]);
                    break;
                case MotionEvent.ACTION_UP:
                case MotionEvent.ACTION_POINTER_UP:
                    renderer.handleTouchEnded(ids[index], xs[index], ys[index]);
                    break;
                case MotionEvent.ACTION_CANCEL:
                    for (int i = 0; i < count; i++) renderer.handleTouchCancelled(ids[i], xs[i], ys[i]);
                    break;
                default:
                    break;
            }
        });
        return true;
    }
}
