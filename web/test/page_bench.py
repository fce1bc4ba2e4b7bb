#!/usr/bin/env python3
"""Runs the sprite benchmark's workload (web/bench) in Chromium headless on a
page served from 127.0.0.1, and prints what Google Benchmark printed there."""

import argparse
import functools
import http.server
import os
import shutil
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import devtools  # noqa: E402


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bench", required=True, help="folder with bench_sprites_page.js/.wasm")
    ap.add_argument("--page", required=True, help="bench.html")
    # Anything else goes to Google Benchmark: --benchmark_filter=/10000 ...
    a, a.args = ap.parse_known_args()
    site = tempfile.mkdtemp(prefix="storybook-bench-")
    try:
        for f in ("bench_sprites_page.js", "bench_sprites_page.wasm"):
            shutil.copy(os.path.join(a.bench, f), site)
        shutil.copy(a.page, os.path.join(site, "index.html"))
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
                                                 functools.partial(Quiet, directory=site))
        threading.Thread(target=server.serve_forever, daemon=True).start()
        query = "&".join("arg=" + __import__("urllib.parse").parse.quote(x) for x in a.args)
        url = f"http://127.0.0.1:{server.server_address[1]}/index.html?{query}"
        browser = devtools.Browser(1024, 768, timeout=600)
        try:
            browser.open(url)
            if not browser.wait_for("typeof window.benchOutput === 'string'", 600, 0.5):
                print("page bench: no result in 600 s", file=sys.stderr)
                print("\n".join(browser.console[-20:]), file=sys.stderr)
                return 1
            print(browser.evaluate("window.benchOutput"))
            print("in", browser.evaluate("navigator.userAgent"))
        finally:
            browser.quit()
            server.shutdown()
    finally:
        shutil.rmtree(site, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
