package bridgehost;

import java.io.File;
import java.lang.reflect.Method;
import java.net.URL;
import java.net.URLClassLoader;

/**
 * Runs one of the activity's own duties with the app's classes in a class
 * loader of their own. Usage: ActivityMain <app classes> unpack | gallery PATH;
 * the stand-ins' settings come as -D system properties.
 */
public final class ActivityMain {
    public static void main(String[] args) throws Exception {
        URL[] path = {new File(args[0]).toURI().toURL()};
        try (URLClassLoader app = new URLClassLoader(path, ActivityMain.class.getClassLoader())) {
            if (args[1].equals("unpack")) {
                Class<?> a = Class.forName("com.ovaleaf.bridgetest.UnpackActivity", true, app);
                System.out.println("started " + a.getMethod("run").invoke(null));
            } else {
                Class<?> a = Class.forName("com.ovaleaf.bridgetest.GalleryActivity", true, app);
                a.getMethod("saved", String.class).invoke(null, args[2]);
            }
            Method all = Class.forName("com.ovaleaf.bridgetest.Journal", true, app).getMethod("all");
            for (String line : (String[]) all.invoke(null)) System.out.println("java " + line);
        }
        System.out.println("done");
    }
}
