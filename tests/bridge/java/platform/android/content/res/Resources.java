package android.content.res;

/** Stand-in: the app's resources, as far as the configuration. */
public class Resources {
    public Configuration getConfiguration() {
        return new Configuration();
    }
}
