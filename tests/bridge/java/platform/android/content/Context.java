package android.content;

import android.content.pm.PackageManager;
import android.content.res.Resources;
import android.net.ConnectivityManager;
import java.io.File;

/**
 * Stand-in: the services the app's classes ask their context for. The answers
 * come from system properties: standin.filesDir, standin.installed (package
 * names, comma-separated), standin.network ("0" = offline), standin.screenLayout.
 */
public abstract class Context {
    public static final String CONNECTIVITY_SERVICE = "connectivity";

    public Object getSystemService(String name) {
        return CONNECTIVITY_SERVICE.equals(name) ? new ConnectivityManager() : null;
    }

    public PackageManager getPackageManager() {
        return new PackageManager();
    }

    public Resources getResources() {
        return new Resources();
    }

    public File getFilesDir() {
        return new File(System.getProperty("standin.filesDir", System.getProperty("java.io.tmpdir")));
    }
}
