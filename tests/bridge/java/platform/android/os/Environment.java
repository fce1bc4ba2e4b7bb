package android.os;

import java.io.File;

/** Stand-in: shared storage is the folder standin.sharedStorage. */
public final class Environment {
    public static final String DIRECTORY_PICTURES = "Pictures";

    private Environment() {}

    public static File getExternalStoragePublicDirectory(String type) {
        return new File(System.getProperty("standin.sharedStorage", System.getProperty("java.io.tmpdir")), type);
    }
}
