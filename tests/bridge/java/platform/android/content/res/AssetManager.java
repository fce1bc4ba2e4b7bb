package android.content.res;

import java.io.File;
import java.io.FileInputStream;
import java.io.FileNotFoundException;
import java.io.IOException;
import java.io.InputStream;
import java.util.Arrays;

/**
 * Stand-in: the APK's assets, read from the folder standin.assets. With
 * standin.assets.haltAfter = N the process is killed (halted, no clean-up) as
 * the file after the N-th is opened, as when the app is killed mid-copy.
 * standin.assets.inject names one more entry of the top folder's listing (one
 * no real APK could hold, such as "../x").
 */
public final class AssetManager {
    private int opened;

    public String[] list(String path) throws IOException {
        File f = file(path);
        String[] names = f.isDirectory() ? f.list() : new String[0];
        if (names == null) throw new IOException("cannot list " + path);
        Arrays.sort(names);
        String inject = System.getProperty("standin.assets.inject");
        if (inject != null && path.indexOf('/') < 0 && f.isDirectory()) {
            names = Arrays.copyOf(names, names.length + 1);
            names[names.length - 1] = inject;
        }
        return names;
    }

    public InputStream open(String path) throws IOException {
        int haltAfter = Integer.getInteger("standin.assets.haltAfter", -1);
        if (haltAfter >= 0 && opened >= haltAfter) {
            System.out.println("killed before " + path);
            System.out.flush();
            Runtime.getRuntime().halt(9);
        }
        File f = file(path);
        if (!f.isFile()) throw new FileNotFoundException(path);
        opened++;
        return new FileInputStream(f);
    }

    private static File file(String path) {
        String root = System.getProperty("standin.assets", "");
        return path.isEmpty() ? new File(root) : new File(root, path);
    }
}
