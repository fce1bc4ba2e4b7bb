package android.content.pm;

import com.ovaleaf.bridgetest.Journal;
import java.util.Arrays;

/** Stand-in: installed packages are those listed in standin.installed. */
public class PackageManager {
    public static final int PERMISSION_GRANTED = 0;
    public static final int PERMISSION_DENIED = -1;

    public static class NameNotFoundException extends Exception {
        public NameNotFoundException(String name) {
            super(name);
        }
    }

    public PackageInfo getPackageInfo(String packageName, int flags) throws NameNotFoundException {
        Journal.note("getPackageInfo", packageName);
        String[] installed = System.getProperty("standin.installed", "").split(",");
        if (packageName.isEmpty() || !Arrays.asList(installed).contains(packageName))
            throw new NameNotFoundException(packageName);
        PackageInfo info = new PackageInfo();
        info.packageName = packageName;
        info.versionCode = Integer.getInteger("standin.versionCode", 1);
        info.lastUpdateTime = Long.getLong("standin.lastUpdateTime", 0L);
        return info;
    }
}
