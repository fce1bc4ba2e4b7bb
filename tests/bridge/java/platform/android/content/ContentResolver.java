package android.content;

import android.net.Uri;
import com.ovaleaf.bridgetest.Journal;
import java.io.ByteArrayOutputStream;
import java.io.OutputStream;
import java.util.HashMap;
import java.util.Map;

/**
 * Stand-in: the media store's side of the resolver. Inserted items get
 * content://media/external/images/media/N; what is written to an item is kept
 * (written(uri)). standin.resolver.refuse = "insert" answers null to inserts.
 */
public final class ContentResolver {
    private static final Map<String, ByteArrayOutputStream> written = new HashMap<>();
    private static int next = 1;

    public Uri insert(Uri collection, ContentValues values) {
        Journal.note("insert", collection.toString(), values.toString());
        if ("insert".equals(System.getProperty("standin.resolver.refuse"))) return null;
        synchronized (written) {
            return Uri.parse(collection + "/" + next++);
        }
    }

    public OutputStream openOutputStream(Uri uri) {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        synchronized (written) {
            written.put(uri.toString(), out);
        }
        return out;
    }

    public int update(Uri uri, ContentValues values, String where, String[] args) {
        Journal.note("update", uri.toString(), values.toString(), bytes(uri));
        return 1;
    }

    public int delete(Uri uri, String where, String[] args) {
        Journal.note("delete", uri.toString());
        return 1;
    }

    public static int bytes(Uri uri) {
        synchronized (written) {
            ByteArrayOutputStream out = written.get(uri.toString());
            return out == null ? -1 : out.size();
        }
    }
}
