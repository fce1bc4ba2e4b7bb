package com.ovaleaf.bridgetest;

import android.opengl.GLSurfaceView;
import android.view.KeyEvent;
import android.view.MotionEvent;

/**
 * Plays the platform's part for a short run of the app's real library through
 * the app's own Java classes: the activity starts (tablet flag, view), the
 * surface comes, the intro movie ends (twice), a touch, the back key and the
 * close dialog's answers, a pause, a lost and re-created surface, the end.
 * Then the app probe makes every other call the app makes into Java. Answers
 * one "step" line per step.
 */
public final class AppDriver {
    private AppDriver() {}

    public static String run(String appLibrary, String probeLibrary, String assets, String writable) {
        System.setProperty("bridge.appLibrary", appLibrary);
        System.setProperty("bridge.assets", assets);
        System.setProperty("standin.filesDir", writable);
        System.setProperty("standin.installed", "com.ovaleaf.installed");
        System.setProperty("standin.screenLayout", "3");  // a tablet
        StringBuilder out = new StringBuilder();
        TestActivity activity = new TestActivity();
        activity.performCreate();
        GLSurfaceView view = (GLSurfaceView) activity.contentView();
        view.performSurface(1024, 768);
        back(activity);  // nothing runs yet: no one to ask
        out.append("step movie-requested frames=").append(frames(activity, view, 3)).append('\n');
        activity.movieFinished();
        activity.movieFinished();  // a second report changes nothing
        out.append("step home frames=").append(frames(activity, view, 3)).append('\n');
        view.onTouchEvent(MotionEvent.obtain(0, 0, MotionEvent.ACTION_DOWN, 2, 2, 0));
        view.onTouchEvent(MotionEvent.obtain(0, 0, MotionEvent.ACTION_UP, 2, 2, 0));
        back(activity);
        activity.closeDialogAnswered(false);
        activity.performPause();
        activity.performResume();
        view.performSurface(1024, 768);  // the context was lost and is back
        out.append("step cancelled frames=").append(frames(activity, view, 3)).append('\n');
        activity.closeDialogAnswered(true);
        out.append("step closed frames=").append(frames(activity, view, 3))
           .append(" finishing=").append(activity.isFinishing()).append('\n');
        activity.performDestroy();

        // The app's other calls, answered by a running activity.
        new ProbeActivity().performCreate();
        System.load(probeLibrary);
        out.append(AppProbe.callAll());
        return out.toString();
    }

    private static void back(TestActivity activity) {
        activity.onKeyDown(KeyEvent.KEYCODE_BACK, new KeyEvent(KeyEvent.ACTION_DOWN, KeyEvent.KEYCODE_BACK));
    }

    // How many of n frames ran before the activity was told to finish.
    private static int frames(TestActivity activity, GLSurfaceView view, int n) {
        int ran = 0;
        for (int i = 0; i < n && !activity.isFinishing(); i++) {
            view.performDrawFrame();
            if (!activity.isFinishing()) ran++;
        }
        return ran;
    }
}
