package com.ovaleaf.engine;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.net.HttpURLConnection;
import java.net.MalformedURLException;
import java.net.URL;
import java.util.HashMap;
import java.util.Map;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.ScheduledFuture;
import java.util.concurrent.ScheduledThreadPoolExecutor;
import java.util.concurrent.ThreadFactory;
import java.util.concurrent.ThreadPoolExecutor;
import java.util.concurrent.TimeUnit;

/**
 * The engine's HTTP on the phone: each request the native client hands over
 * runs on a worker here through the platform's HttpURLConnection, so https
 * trusts the device's certificate store and the device's proxy settings hold.
 * The outcome goes back through nativeAnswer, from the worker's thread.
 *
 * Redirects are followed here, not by the platform, so that their number is
 * bounded and an address that is not http or https is never fetched.
 */
public final class EngineHttp {
    private static final int WORKERS = 4;
    private static final String USER_AGENT = "storybook/1";

    private static final ThreadPoolExecutor workers = new ThreadPoolExecutor(
            WORKERS, WORKERS, 30, TimeUnit.SECONDS, new LinkedBlockingQueue<Runnable>(),
            daemons("EngineHttp"));
    private static final ScheduledThreadPoolExecutor deadlines =
            new ScheduledThreadPoolExecutor(1, daemons("EngineHttp-deadline"));
    private static final Map<Long, Transfer> running = new HashMap<>();  // guarded by itself

    static {
        workers.allowCoreThreadTimeOut(true);
        deadlines.setRemoveOnCancelPolicy(true);
    }

    private EngineHttp() {}

    /**
     * Called by the library: starts a request and returns at once; its outcome
     * comes back as nativeAnswer(id, ...). method is "GET" or "POST"; times in
     * milliseconds; a body longer than maxBytes fails the request.
     */
    public static boolean start(long id, String method, String url, byte[] body, int connectMs,
                                int totalMs, int maxRedirects, int maxBytes) {
        Transfer t = new Transfer(id, method, url, body, connectMs, totalMs, maxRedirects, maxBytes);
        synchronized (running) {
            running.put(id, t);
        }
        workers.execute(t);
        return true;
    }

    /** Called by the library when its client stops: lets these transfers' connections go. */
    public static void cancel(long[] ids) {
        for (long id : ids) {
            Transfer t;
            synchronized (running) {
                t = running.remove(id);
            }
            if (t != null) t.cancel(false);
        }
    }

    /** The outcome of start(id, ...): failure is null when an HTTP answer came. */
    private static native void nativeAnswer(long id, int status, byte[] body, String failure);

    private static ThreadFactory daemons(final String name) {
        return new ThreadFactory() {
            @Override
            public Thread newThread(Runnable r) {
                Thread t = new Thread(r, name);
                t.setDaemon(true);
                return t;
            }
        };
    }

    private static final class Failure extends Exception {
        final int status;

        Failure(int status, String message) {
            super(message);
            this.status = status;
        }
    }

    private static final class Transfer implements Runnable {
        final long id;
        final String url;
        final int connectMs, totalMs, maxRedirects, maxBytes;
        String method;
        byte[] body;
        private volatile HttpURLConnection connection;
        private volatile boolean cancelled, timedOut;

        Transfer(long id, String method, String url, byte[] body, int connectMs, int totalMs,
                 int maxRedirects, int maxBytes) {
            this.id = id;
            this.method = "POST".equals(method) ? "POST" : "GET";
            this.url = url;
            this.body = body != null ? body : new byte[0];
            this.connectMs = Math.max(connectMs, 0);
            this.totalMs = Math.max(totalMs, 0);
            this.maxRedirects = Math.max(maxRedirects, 0);
            this.maxBytes = Math.max(maxBytes, 0);
        }

        void cancel(boolean forTime) {
            if (forTime) timedOut = true;
            else cancelled = true;
            HttpURLConnection c = connection;
            if (c != null) c.disconnect();
        }

        @Override
        public void run() {
            ScheduledFuture<?> deadline = null;
            if (totalMs > 0) {
                deadline = deadlines.schedule(new Runnable() {
                    @Override
                    public void run() {
                        cancel(true);
                    }
                }, totalMs, TimeUnit.MILLISECONDS);
            }
            int status = 0;
            byte[] answer = null;
            String failure = null;
            try {
                Object[] got = fetch();
                status = (Integer) got[0];
                answer = (byte[]) got[1];
            } catch (Failure f) {
                status = f.status;
                failure = f.getMessage();
            } catch (IOException | RuntimeException e) {
                failure = timedOut ? "timed out after " + totalMs + " ms"
                        : cancelled ? "cancelled" : e.toString();
            } finally {
                if (deadline != null) deadline.cancel(false);
                HttpURLConnection c = connection;
                if (c != null) c.disconnect();
            }
            boolean mine;
            synchronized (running) {
                mine = running.remove(id) != null;
            }
            if (mine) nativeAnswer(id, status, answer, failure);
        }

        // {status, body}, or a Failure.
        private Object[] fetch() throws IOException, Failure {
            URL at;
            try {
                at = new URL(url);
            } catch (MalformedURLException e) {
                throw new Failure(0, "refused: not a valid address");
            }
            checkScheme(at, 0);
            for (int hops = 0;; hops++) {
                HttpURLConnection c = (HttpURLConnection) at.openConnection();
                connection = c;
                if (cancelled || timedOut) throw new IOException("stopped");
                c.setInstanceFollowRedirects(false);
                c.setUseCaches(false);
                c.setConnectTimeout(connectMs);
                c.setReadTimeout(totalMs);
                c.setRequestProperty("User-Agent", USER_AGENT);
                if ("POST".equals(method)) {
                    c.setRequestMethod("POST");
                    c.setDoOutput(true);
                    c.setRequestProperty("Content-Type", "application/x-www-form-urlencoded");
                    c.setFixedLengthStreamingMode(body.length);
                    OutputStream out = c.getOutputStream();
                    try {
                        out.write(body);
                    } finally {
                        out.close();
                    }
                }
                int code = c.getResponseCode();
                if (code < 0) throw new Failure(0, "not an HTTP answer");
                String location = c.getHeaderField("Location");
                if (location != null && (code == 301 || code == 302 || code == 303 || code == 307
                        || code == 308)) {
                    if (hops >= maxRedirects) {
                        throw new Failure(code, "more than " + maxRedirects + " redirects");
                    }
                    URL next;
                    try {
                        next = new URL(at, location);
                    } catch (MalformedURLException e) {
                        throw new Failure(code, "redirect to a broken address");
                    }
                    checkScheme(next, code);
                    // As browsers do: a 303, and a POST moved by 301 or 302, go on as a GET.
                    if (code == 303 || ((code == 301 || code == 302) && "POST".equals(method))) {
                        method = "GET";
                        body = new byte[0];
                    }
                    c.disconnect();
                    at = next;
                    continue;
                }
                if (c.getContentLengthLong() > maxBytes) {
                    throw new Failure(code, "answer larger than the limit of " + maxBytes + " bytes");
                }
                InputStream in = code >= 400 ? c.getErrorStream() : c.getInputStream();
                return new Object[] {code, in == null ? new byte[0] : readAtMost(in, code)};
            }
        }

        private void checkScheme(URL u, int status) throws Failure {
            String scheme = u.getProtocol();
            if (!"http".equals(scheme) && !"https".equals(scheme)) {
                throw new Failure(status, status == 0
                        ? "refused: only http and https, not \"" + scheme + "\""
                        : "redirect to a \"" + scheme + "\" address refused");
            }
        }

        private byte[] readAtMost(InputStream in, int code) throws IOException, Failure {
            ByteArrayOutputStream out = new ByteArrayOutputStream();
            byte[] chunk = new byte[16384];
            try {
                for (int n; (n = in.read(chunk)) > 0;) {
                    if (out.size() + n > maxBytes) {
                        throw new Failure(code, "answer larger than the limit of " + maxBytes + " bytes");
                    }
                    out.write(chunk, 0, n);
                }
            } finally {
                in.close();
            }
            return out.toByteArray();
        }
    }
}
