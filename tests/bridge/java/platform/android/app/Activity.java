package android.app;

import android.content.Context;
import android.os.Bundle;
import android.view.KeyEvent;
import android.view.View;

/**
 * Stand-in: an activity whose UI thread is the caller's. The test plays the
 * platform's part through the perform* methods.
 */
public class Activity extends Context {
    private View content;
    private boolean finishing;

    protected void onCreate(Bundle saved) {}

    protected void onPause() {}

    protected void onResume() {}

    protected void onDestroy() {}

    public boolean onKeyDown(int keyCode, KeyEvent event) {
        return false;
    }

    public final void runOnUiThread(Runnable r) {
        r.run();
    }

    public void setContentView(View view) {
        content = view;
    }

    /** Answered at once: granted when standin.grant is "1". */
    public final void requestPermissions(String[] permissions, int requestCode) {
        com.ovaleaf.bridgetest.Journal.note("requestPermissions", String.join(",", permissions));
        int answer = "1".equals(System.getProperty("standin.grant"))
                ? android.content.pm.PackageManager.PERMISSION_GRANTED
                : android.content.pm.PackageManager.PERMISSION_DENIED;
        int[] results = new int[permissions.length];
        java.util.Arrays.fill(results, answer);
        onRequestPermissionsResult(requestCode, permissions, results);
    }

    public void onRequestPermissionsResult(int requestCode, String[] permissions, int[] results) {}

    public void finish() {
        finishing = true;
    }

    public boolean isFinishing() {
        return finishing;
    }

    public final void performCreate() { onCreate(null); }

    public final void performPause() { onPause(); }

    public final void performResume() { onResume(); }

    public final void performDestroy() { onDestroy(); }

    public final View contentView() { return content; }
}
