#!/usr/bin/env python3
"""Runs the sprite benchmark's workload (web/bench) in Chromium headless on a
page served from 127.0.0.1, and prints what Google Benchmark printed there.
With --entry SITE, plays the app's page (SITE: build-web/out) in real time
instead and enters each game, a page of each story and the canvas from the
home menu, printing the page's own frames while each one's pictures come in."""

import argparse
import functools
import http.server
import os
import shutil
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import devtools  # noqa: E402
import entering  # noqa: E402

# What bench/bench_entry.cpp enters, by class name.
SCREENS = ["OVBubbleScene", "OVCardScene", "OVFishCardScene", "OVGame4CloudScene",
           "OVLadyBugScene", "OVBeeKissScene", "OVMonsterScene", "OVBigFishEatScene",
           "One_hungryTiger", "Jdzw_one", "ybxz_one", "ZSMS_one", "OVCanvasScene"]


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve(site):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
                                             functools.partial(Quiet, directory=site))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def entries(site):
    """Each screen entered from the home menu of a fresh page (nothing of it
    decoded before but the menu), as a child's first visit."""
    server = serve(site)
    url = f"http://127.0.0.1:{server.server_address[1]}/index.html?seed=7&offline&size=1024x768"
    print("screen                 held  shown after  change  longest  frames while entering (ms)")
    try:
        for name in SCREENS:
            browser = devtools.Browser(1024, 768)
            try:
                browser.open(url, "!!window.storybook")
                browser.evaluate("storybook.ready")
                browser.wait_for("storybook.trace().some(e => e.ev === 'scene')", 20)
                time.sleep(2)
                e = entering.enter(browser, name)
                frames = " ".join(f"{f[2]:.1f}" for f in e["entry"])
                print(f"{name:22} {e['held']:4}  {e['shown_after_ms']:8.0f} ms  {e['change_ms']:4.1f}"
                      f"  {e['longest']:6.1f}   {frames}", flush=True)
            finally:
                browser.quit()
        print("in", "Chromium headless, WebGL on SwiftShader; a frame's own time (until its drawing calls are made)")
    finally:
        server.shutdown()
    return 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bench", help="folder with bench_sprites_page.js/.wasm")
    ap.add_argument("--page", help="bench.html")
    ap.add_argument("--entry", metavar="SITE", help="enter the app's screens in its page instead")
    # Anything else goes to Google Benchmark: --benchmark_filter=/10000 ...
    a, a.args = ap.parse_known_args()
    if a.entry:
        return entries(a.entry)
    if not a.bench or not a.page:
        ap.error("--bench and --page, or --entry")
    site = tempfile.mkdtemp(prefix="storybook-bench-")
    try:
        for f in ("bench_sprites_page.js", "bench_sprites_page.wasm"):
            shutil.copy(os.path.join(a.bench, f), site)
        shutil.copy(a.page, os.path.join(site, "index.html"))
        server = serve(site)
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
