package android;

/** Stand-in: the permission names the app's classes use. */
public final class Manifest {
    private Manifest() {}

    public static final class permission {
        public static final String WRITE_EXTERNAL_STORAGE = "android.permission.WRITE_EXTERNAL_STORAGE";

        private permission() {}
    }
}
