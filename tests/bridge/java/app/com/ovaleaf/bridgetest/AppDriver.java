package com.ovaleaf.bridgetest;

import com.ovaleaf.engine.EngineRenderer;
import com.ovaleaf.nativetools.AndroidToolsForNative;

/**
 * Plays the Java side of a short run of the app's real library: the tablet
 * flag, the surface, the intro movie's end (twice), the back key and the close
 * dialog's answers, a lost and re-created surface. Then the app probe makes
 * every other call the app makes into Java. Answers one "step" line per step.
 */
public final class AppDriver {
    private AppDriver() {}

    public static String run(String appLibrary, String probeLibrary, String assets, String writable) {
        StringBuilder out = new StringBuilder();
        System.load(appLibrary);
        AndroidToolsForNative.nativeisPad(true);
        EngineRenderer.nativeSetPaths(assets, writable);
        EngineRenderer.nativeInit(1024, 768);
        EngineRenderer.nativeKeyBack();  // nothing runs yet: no one to ask
        out.append("step movie-requested frames=").append(frames(3)).append('\n');
        AndroidToolsForNative.nativePlayMovieEnd();
        AndroidToolsForNative.nativePlayMovieEnd();  // a second report changes nothing
        out.append("step home frames=").append(frames(3)).append('\n');
        EngineRenderer.nativeKeyBack();
        AndroidToolsForNative.nativeCancleCloseApp();
        EngineRenderer.nativeOnPause();
        EngineRenderer.nativeOnResume();
        EngineRenderer.nativeInit(1024, 768);  // the context was lost and is back
        out.append("step cancelled frames=").append(frames(3)).append('\n');
        AndroidToolsForNative.nativeCloseApp();
        out.append("step closed frames=").append(frames(3)).append('\n');
        EngineRenderer.nativeOnDestroy();

        System.load(probeLibrary);
        out.append(AppProbe.callAll());
        return out.toString();
    }

    // How many of n frames ran (a frame answers false once the app has ended).
    private static int frames(int n) {
        int ran = 0;
        for (int i = 0; i < n; i++)
            if (EngineRenderer.nativeRender()) ran++;
        return ran;
    }
}
