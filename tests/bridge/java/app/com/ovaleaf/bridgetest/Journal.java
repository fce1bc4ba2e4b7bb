package com.ovaleaf.bridgetest;

import java.util.ArrayList;
import java.util.List;

/** What the stand-in Java side was asked to do, in order, with texts in ASCII escapes. */
public final class Journal {
    private static final List<String> lines = new ArrayList<>();
    private static final Thread main = Thread.currentThread();

    private Journal() {}

    public static synchronized void note(String call, Object... args) {
        StringBuilder b = new StringBuilder(call).append('(');
        for (int i = 0; i < args.length; i++) {
            if (i > 0) b.append(", ");
            Object a = args[i];
            if (a == null) b.append("null");
            else if (a instanceof String) b.append('"').append(escape((String) a)).append('"');
            else b.append(a);
        }
        b.append(')');
        if (Thread.currentThread() != main) b.append(" on another thread");
        lines.add(b.toString());
    }

    public static synchronized String[] all() {
        return lines.toArray(new String[0]);
    }

    static String escape(String s) {
        StringBuilder b = new StringBuilder();
        for (char c : s.toCharArray()) {
            if (c >= 0x20 && c < 0x7f && c != '\\' && c != '"') b.append(c);
            else b.append(String.format("\\u%04x", (int) c));
        }
        return b.toString();
    }
}
