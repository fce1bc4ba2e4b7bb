package android.content.res;

/** Stand-in: the screen's size class. */
public final class Configuration {
    public static final int SCREENLAYOUT_SIZE_MASK = 0x0f;
    public static final int SCREENLAYOUT_SIZE_SMALL = 1;
    public static final int SCREENLAYOUT_SIZE_NORMAL = 2;
    public static final int SCREENLAYOUT_SIZE_LARGE = 3;
    public static final int SCREENLAYOUT_SIZE_XLARGE = 4;

    public int screenLayout = Integer.getInteger("standin.screenLayout", SCREENLAYOUT_SIZE_NORMAL);
}
