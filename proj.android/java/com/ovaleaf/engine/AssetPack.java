package com.ovaleaf.engine;

import android.content.res.AssetManager;
import android.util.Log;

import java.io.File;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.nio.charset.Charset;

/**
 * The asset pack, copied out of the APK's assets into a folder of the app's
 * own, because the library reads its files by path. The copy is made on the
 * first start and again only when the pack's version changes. The version
 * stamp is written last, so a copy cut short (the app killed between two
 * files) is made again whole on the next start.
 */
public final class AssetPack {
    /** The file in the target folder that names the version unpacked there. */
    public static final String STAMP = ".pack-version";

    private static final String TAG = "storybook";
    private static final Charset UTF8 = Charset.forName("UTF-8");

    private AssetPack() {}

    /** Whether target holds the pack of this version, whole. */
    public static boolean isUnpacked(File target, String version) {
        return version.equals(readStamp(new File(target, STAMP)));
    }

    /**
     * Copies the assets under root (a folder of the APK's assets, "" for all)
     * into target, unless it already holds this version. Answers whether
     * target now holds it. Names that would leave target are refused and
     * logged; the rest of the pack is still copied.
     */
    public static boolean unpack(AssetManager assets, String root, File target, String version) {
        if (isUnpacked(target, version)) return true;
        try {
            File stamp = new File(target, STAMP);
            // The old stamp goes first: from here on the folder counts as unpacked by no one.
            if (stamp.exists() && !stamp.delete()) throw new IOException("cannot remove " + stamp);
            clear(target);
            if (!target.isDirectory() && !target.mkdirs()) throw new IOException("cannot make " + target);
            int copied = copyTree(assets, root, target.getCanonicalFile(), target);
            writeAtomically(stamp, version.getBytes(UTF8));
            Log.i(TAG, "asset pack " + version + ": " + copied + " files unpacked to " + target);
            return true;
        } catch (IOException e) {
            Log.e(TAG, "asset pack " + version + " could not be unpacked to " + target + ": " + e);
            return false;
        }
    }

    private static int copyTree(AssetManager assets, String path, File top, File to) throws IOException {
        String[] names = assets.list(path);
        if (names == null || names.length == 0) {
            if (path.isEmpty()) return 0;
            copyFile(assets, path, to);
            return 1;
        }
        if (!to.isDirectory() && !to.mkdirs()) throw new IOException("cannot make " + to);
        int n = 0;
        for (String name : names) {
            if (name.isEmpty() || name.equals(".") || name.equals("..") || name.indexOf('/') >= 0
                    || name.indexOf('\\') >= 0 || name.indexOf('\0') >= 0) {
                Log.w(TAG, "asset pack: the entry '" + name + "' under '" + path + "' is refused");
                continue;
            }
            File dest = new File(to, name);
            if (!inside(top, dest)) {
                Log.w(TAG, "asset pack: '" + name + "' would leave " + top + "; refused");
                continue;
            }
            n += copyTree(assets, path.isEmpty() ? name : path + "/" + name, top, dest);
        }
        return n;
    }

    private static boolean inside(File top, File f) throws IOException {
        String t = top.getPath() + File.separator;
        return f.getCanonicalPath().startsWith(t);
    }

    private static void copyFile(AssetManager assets, String path, File to) throws IOException {
        File part = new File(to.getPath() + ".part");
        InputStream in = assets.open(path);
        try {
            OutputStream out = new FileOutputStream(part);
            try {
                byte[] buf = new byte[64 * 1024];
                for (int n; (n = in.read(buf)) > 0;) out.write(buf, 0, n);
            } finally {
                out.close();
            }
        } finally {
            in.close();
        }
        if (!part.renameTo(to)) throw new IOException("cannot move " + part + " to " + to);
    }

    private static void writeAtomically(File f, byte[] bytes) throws IOException {
        File part = new File(f.getPath() + ".part");
        FileOutputStream out = new FileOutputStream(part);
        try {
            out.write(bytes);
            out.getFD().sync();
        } finally {
            out.close();
        }
        if (!part.renameTo(f)) throw new IOException("cannot move " + part + " to " + f);
    }

    private static String readStamp(File f) {
        if (!f.isFile() || f.length() > 4096) return null;
        try {
            InputStream in = new java.io.FileInputStream(f);
            try {
                byte[] b = new byte[(int) f.length()];
                int got = 0;
                for (int n; got < b.length && (n = in.read(b, got, b.length - got)) > 0;) got += n;
                return new String(b, 0, got, UTF8);
            } finally {
                in.close();
            }
        } catch (IOException e) {
            return null;
        }
    }

    // Empties a folder of ours; links are removed, never followed.
    private static void clear(File dir) throws IOException {
        File[] kids = dir.listFiles();
        if (kids == null) return;
        for (File k : kids) {
            boolean link = !k.getCanonicalFile().equals(new File(dir.getCanonicalFile(), k.getName()));
            if (k.isDirectory() && !link) clear(k);
            if (!k.delete()) throw new IOException("cannot remove " + k);
        }
    }
}
