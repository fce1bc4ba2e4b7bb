package android.view;

/** Stand-in: a key press. */
public class KeyEvent {
    public static final int ACTION_DOWN = 0;
    public static final int KEYCODE_BACK = 4;

    private final int action, code;

    public KeyEvent(int action, int code) {
        this.action = action;
        this.code = code;
    }

    public int getAction() { return action; }

    public int getKeyCode() { return code; }
}
