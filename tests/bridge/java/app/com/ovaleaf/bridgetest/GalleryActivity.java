package com.ovaleaf.bridgetest;

/** The activity of the gallery test: running, without the app's library. */
public final class GalleryActivity extends TestActivity {
    @Override
    protected void startLibrary() {}

    /** The library saved a picture at path. */
    public static void saved(String path) {
        new GalleryActivity().performCreate();
        sendMSG_UpdateMediaImages(path);
    }
}
