package bridgehost;

import java.io.File;
import java.lang.reflect.Method;
import java.net.URL;
import java.net.URLClassLoader;

/**
 * Runs the app's library with the app-side classes in a class loader of their
 * own, as on Android. Usage: AppMain <app classes> <app library> <probe library>
 * <assets> <writable dir>
 */
public final class AppMain {
    public static void main(String[] args) throws Exception {
        URL[] path = {new File(args[0]).toURI().toURL()};
        try (URLClassLoader app = new URLClassLoader(path, AppMain.class.getClassLoader())) {
            Class<?> driver = Class.forName("com.ovaleaf.bridgetest.AppDriver", true, app);
            Method run = driver.getMethod("run", String.class, String.class, String.class, String.class);
            System.out.print((String) run.invoke(null, args[1], args[2], args[3], args[4]));
            Method all = Class.forName("com.ovaleaf.bridgetest.Journal", true, app).getMethod("all");
            for (String line : (String[]) all.invoke(null)) System.out.println("java " + line);
        }
        System.out.println("done");
    }
}
