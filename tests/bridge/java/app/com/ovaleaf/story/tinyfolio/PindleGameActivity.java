package com.ovaleaf.story.tinyfolio;

import com.ovaleaf.bridgetest.Journal;

/** Stand-in for the app's activity: the static methods the native side calls. */
public final class PindleGameActivity {
    private PindleGameActivity() {}

    public static void sendMSG_PlayVedio() {
        Journal.note("sendMSG_PlayVedio");
    }

    public static void sendMSG_ColoseAPPDialog() {
        Journal.note("sendMSG_ColoseAPPDialog");
    }

    public static void sendMSG_toNetWeixing() {
        Journal.note("sendMSG_toNetWeixing");
    }

    public static void sendMSG_UpdateMediaImages(String path) {
        Journal.note("sendMSG_UpdateMediaImages", path);
    }

    public static void sendMSG_downApp(String json) {
        Journal.note("sendMSG_downApp", json);
    }

    public static boolean isNetWork() {
        Journal.note("isNetWork");
        return true;
    }

    public static void sendMSG_UmengAnalytics(String id, int kind) {
        Journal.note("sendMSG_UmengAnalytics", id, kind);
    }
}
