package com.ovaleaf.bridgetest;

import com.ovaleaf.story.tinyfolio.PindleGameActivity;
import java.io.File;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;

/**
 * The activity as it starts on a phone, the asset pack in the APK's assets
 * (the stand-in's folder): what it saw of the pack when the library would have
 * started is the answer.
 */
public final class UnpackActivity extends PindleGameActivity {
    private final CountDownLatch started = new CountDownLatch(1);
    private volatile String seen = "never";

    @Override
    protected String assetDir() {
        String dir = System.getProperty("bridge.assetDir");
        return dir != null ? dir : super.assetDir();
    }

    @Override
    protected void startLibrary() {
        File dir = new File(assetDir());
        seen = "assetDir=" + dir.getName() + " stamp=" + new File(dir, ".pack-version").isFile();
        started.countDown();
    }

    @Override protected void playIntroMovie() {}

    @Override protected void showCloseDialog() {}

    @Override protected void openWeixin() {}

    @Override protected void downloadApp(String json) {}

    @Override protected void analyticsEvent(String id, int kind) {}

    /** Starts the activity; answers what the library found once it started. */
    public static String run() throws InterruptedException {
        UnpackActivity a = new UnpackActivity();
        a.performCreate();
        return a.started.await(60, TimeUnit.SECONDS) ? a.seen : "not started";
    }
}
