package bridgehost;

import java.io.File;
import java.lang.reflect.Method;
import java.net.URL;
import java.net.URLClassLoader;

/**
 * Loads the app-side classes through a class loader of their own, as an Android
 * app's classes are, so native threads must find them through that loader.
 * Usage: Main <app classes dir> <native library>
 */
public final class Main {
    public static void main(String[] args) throws Exception {
        System.setProperty("bridge.library", args[1]);
        System.setProperty("standin.installed", "com.ovaleaf.installed");
        URL[] path = {new File(args[0]).toURI().toURL()};
        try (URLClassLoader app = new URLClassLoader(path, Main.class.getClassLoader())) {
            Class<?> probe = Class.forName("com.ovaleaf.bridgetest.Probe", true, app);
            String report = (String) probe.getMethod("runAll").invoke(null);
            System.out.print(report);
            System.out.println("ticks " + probe.getField("ticks").getInt(null));
            Method all = Class.forName("com.ovaleaf.bridgetest.Journal", true, app).getMethod("all");
            for (String line : (String[]) all.invoke(null)) System.out.println("java " + line);
        }
        System.out.println("done");
    }
}
