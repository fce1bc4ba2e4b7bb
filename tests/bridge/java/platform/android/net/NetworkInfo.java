package android.net;

/** Stand-in: the active network's state. */
public class NetworkInfo {
    private final boolean connected;

    NetworkInfo(boolean connected) {
        this.connected = connected;
    }

    public boolean isConnected() {
        return connected;
    }
}
