package bridgehost;

import java.io.File;
import java.net.URL;
import java.net.URLClassLoader;

/**
 * Runs the net probe with the app's classes in a class loader of their own.
 * Usage: NetMain <app classes> <probe library> <server base> <unused port>
 */
public final class NetMain {
    public static void main(String[] args) throws Exception {
        System.setProperty("bridge.library", args[1]);
        URL[] path = {new File(args[0]).toURI().toURL()};
        try (URLClassLoader app = new URLClassLoader(path, NetMain.class.getClassLoader())) {
            Class<?> probe = Class.forName("com.ovaleaf.bridgetest.NetProbe", true, app);
            String report = (String) probe.getMethod("runAll", String.class, int.class)
                    .invoke(null, args[2], Integer.parseInt(args[3]));
            System.out.print(report);
        }
        System.out.println("done");
    }
}
