package android.net;

import com.ovaleaf.bridgetest.Journal;

/** Stand-in: online unless standin.network is "0". */
public class ConnectivityManager {
    public NetworkInfo getActiveNetworkInfo() {
        Journal.note("getActiveNetworkInfo");
        return "0".equals(System.getProperty("standin.network")) ? null : new NetworkInfo(true);
    }
}
