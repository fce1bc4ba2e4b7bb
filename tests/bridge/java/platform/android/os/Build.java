package android.os;

/** Stand-in: the platform's API level comes from standin.sdk (30 when not set). */
public final class Build {
    private Build() {}

    public static final class VERSION {
        public static final int SDK_INT = Integer.getInteger("standin.sdk", 30);

        private VERSION() {}
    }
}
