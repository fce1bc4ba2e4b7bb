package com.ovaleaf.bridgetest;

import com.ovaleaf.story.tinyfolio.PindleGameActivity;

/**
 * The host app's part of the activity, as a test plays it: what the library
 * asks for is written to the journal under the name of the call that asked.
 * The library and the assets come from the bridge.* system properties; the
 * assets are there as they are (nothing to unpack), and background work runs
 * at once on the caller's thread, so the journal's order is the calls' order.
 */
public class TestActivity extends PindleGameActivity {
    @Override
    protected String packInApk() {
        return null;
    }

    @Override
    protected String assetDir() {
        return System.getProperty("bridge.assets");
    }

    @Override
    protected void runInBackground(Runnable work) {
        work.run();
    }

    @Override
    protected void loadNativeLibrary() {
        System.load(System.getProperty("bridge.appLibrary"));
    }

    @Override
    protected void playIntroMovie() {
        Journal.note("sendMSG_PlayVedio");
    }

    @Override
    protected void showCloseDialog() {
        Journal.note("sendMSG_ColoseAPPDialog");
    }

    @Override
    protected void openWeixin() {
        Journal.note("sendMSG_toNetWeixing");
    }

    @Override
    protected void downloadApp(String json) {
        Journal.note("sendMSG_downApp", json);
    }

    @Override
    protected void analyticsEvent(String id, int kind) {
        Journal.note("sendMSG_UmengAnalytics", id, kind);
    }

    @Override
    protected void pictureSaved(String path) {
        Journal.note("sendMSG_UpdateMediaImages", path);
        super.pictureSaved(path);
    }
}
