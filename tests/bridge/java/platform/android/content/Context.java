package android.content;

import android.content.pm.PackageManager;
import android.content.res.AssetManager;
import android.content.res.Resources;
import android.net.ConnectivityManager;
import java.io.File;

/**
 * Stand-in: the services the app's classes ask their context for. The answers
 * come from system properties: standin.filesDir, standin.installed (package
 * names, comma-separated), standin.network ("0" = offline), standin.screenLayout,
 * standin.packageName, standin.granted (permissions, comma-separated).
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

    public String getPackageName() {
        return System.getProperty("standin.packageName", "com.ovaleaf.story.tinyfolio");
    }

    public AssetManager getAssets() {
        return new AssetManager();
    }

    public ContentResolver getContentResolver() {
        return new ContentResolver();
    }

    public int checkSelfPermission(String permission) {
        String[] granted = System.getProperty("standin.granted", "").split(",");
        return java.util.Arrays.asList(granted).contains(permission) ? PackageManager.PERMISSION_GRANTED
                                                                     : PackageManager.PERMISSION_DENIED;
    }

    public File getFilesDir() {
        return new File(System.getProperty("standin.filesDir", System.getProperty("java.io.tmpdir")));
    }
}
