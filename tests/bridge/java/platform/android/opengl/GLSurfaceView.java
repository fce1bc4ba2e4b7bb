package android.opengl;

import android.content.Context;
import android.view.View;
import javax.microedition.khronos.egl.EGLConfig;
import javax.microedition.khronos.opengles.GL10;

/**
 * Stand-in: a GL view whose "GL thread" is the caller's. The test plays the
 * platform's part through the perform* methods.
 */
public class GLSurfaceView extends View {
    public interface Renderer {
        void onSurfaceCreated(GL10 gl, EGLConfig config);

        void onSurfaceChanged(GL10 gl, int width, int height);

        void onDrawFrame(GL10 gl);
    }

    private Renderer renderer;

    public GLSurfaceView(Context context) {
        super(context);
    }

    public void setEGLContextClientVersion(int version) {}

    public void setPreserveEGLContextOnPause(boolean preserve) {}

    public void setRenderer(Renderer r) {
        renderer = r;
    }

    public void queueEvent(Runnable r) {
        r.run();
    }

    public void onPause() {}

    public void onResume() {}

    /** A new surface of this size (the first one, or after the context was lost). */
    public final void performSurface(int width, int height) {
        renderer.onSurfaceCreated(null, null);
        renderer.onSurfaceChanged(null, width, height);
    }

    public final void performDrawFrame() {
        renderer.onDrawFrame(null);
    }
}
