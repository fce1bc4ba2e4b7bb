package android.content;

import java.util.Map;
import java.util.TreeMap;

/** Stand-in: column values, kept in name order so a journal line is stable. */
public final class ContentValues {
    private final Map<String, Object> values = new TreeMap<>();

    public void put(String key, String value) { values.put(key, value); }

    public void put(String key, Integer value) { values.put(key, value); }

    public void put(String key, Long value) { values.put(key, value); }

    public Object get(String key) { return values.get(key); }

    public int size() { return values.size(); }

    @Override
    public String toString() {
        StringBuilder b = new StringBuilder();
        for (Map.Entry<String, Object> e : values.entrySet()) {
            if (b.length() > 0) b.append(' ');
            b.append(e.getKey()).append('=').append(e.getValue());
        }
        return b.toString();
    }
}
