package bridgehost;

import java.io.File;
import java.lang.reflect.Method;
import java.net.URL;
import java.net.URLClassLoader;

/**
 * Runs the sound probe with the app-side classes (the engine's sound class and
 * the stand-in platform players) in a class loader of their own.
 * Usage: SoundMain <app classes dir> <native library>
 */
public final class SoundMain {
    public static void main(String[] args) throws Exception {
        System.setProperty("bridge.library", args[1]);
        URL[] path = {new File(args[0]).toURI().toURL()};
        try (URLClassLoader app = new URLClassLoader(path, SoundMain.class.getClassLoader())) {
            Class<?> probe = Class.forName("com.ovaleaf.bridgetest.SoundProbe", true, app);
            System.out.print((String) probe.getMethod("runAll").invoke(null));
            Method all = Class.forName("com.ovaleaf.bridgetest.Journal", true, app).getMethod("all");
            for (String line : (String[]) all.invoke(null)) System.out.println("java " + line);
        }
        System.out.println("done");
    }
}
