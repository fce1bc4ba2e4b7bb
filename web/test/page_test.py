#!/usr/bin/env python3
"""The web page played in Chromium headless through its automation interface,
as a child would: home, a book's story page (its narration must reach Web
Audio), back, a game won, the brush reward, the canvas with the new brush;
then the page is reloaded and the brush must still be there. The pictures of
the home menu and of the story page must match the headless desktop program's,
played from the same commands and seed, within a small tolerance.

Serves the page on 127.0.0.1 (with a recommendation answer of its own, so the
page's fetch is tried too). Ends with 'N passed, M failed'."""

import argparse
import base64
import functools
import http.server
import io
import json
import math
import os
import shutil
import subprocess
import sys
import threading
import time
import traceback

import numpy
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import devtools  # noqa: E402
import entering  # noqa: E402

SEED = 7
LARGEST_SEED = 4294967295  # parses where long is 32 bits, as in wasm32
# The bubble game's voices, by the character k of the bubble tagged 30 + k.
BUBBLE_VOICES = ["game6-guo.mp3", "game6-ku.mp3", "game6-san.mp3", "game6-si.mp3",
                 "game6-tou.mp3", "game6-xiao.mp3"]
REWARD_TAG = 10000
# A picture differs "within tolerance" when its mean difference and its share
# of clearly different pixels stay under these: rasterisers may round a few
# edges differently, a wrong frame differs everywhere.
MEAN_LIMIT = 3.0      # levels of 255, over every channel of every pixel
CLEAR_DIFF = 48       # a channel this far off counts the pixel as different
SHARE_LIMIT = 0.01    # of the pixels
# The longest frame the page may spend while a screen's pictures come in (it
# spends a few milliseconds a frame; decoding a large picture at once took 40).
ENTRY_FRAME_LIMIT_MS = 25


# ---------------------------------------------------------------- the scene tree

def nodes(tree):
    """Every node of a dump with its world transform: (node, to_world)."""
    def walk(n, parent):
        ax, ay = n["anchor"]
        w, h = n["size"]
        sx, sy = n["scaleX"], n["scaleY"]
        r = math.radians(n["rotation"])  # clockwise positive
        px, py = n["position"]

        def to_world(p, parent=parent):
            x, y = (p[0] - ax * w) * sx, (p[1] - ay * h) * sy
            x, y = x * math.cos(r) + y * math.sin(r), -x * math.sin(r) + y * math.cos(r)
            return parent((px + x, py + y))
        yield n, to_world
        for c in n.get("children", []):
            yield from walk(c, to_world)
    yield from walk(tree, lambda p: p)


def centre(node, to_world):
    w, h = node["size"]
    return to_world((w / 2, h / 2))


def frames(tree):
    return [n.get("frame") for n, _ in nodes(tree) if n.get("frame")]


# ---------------------------------------------------------------- players

class Player:
    def dump(self):
        return json.loads(self.command("dump -"))

    def layer(self):
        return self.dump().get("layer")

    def ok(self, line):
        answer = self.command(line)
        if answer != "ok":
            raise AssertionError(f"'{line}' answered '{answer}'")


class DesktopPlayer(Player):
    """The headless desktop program, answering line by line."""

    def __init__(self, storybook, work, extra):
        self.shots = os.path.join(work, "desktop-shots")
        self.trace_file = os.path.join(work, "desktop-trace.jsonl")
        os.makedirs(self.shots, exist_ok=True)
        data = os.path.join(work, "desktop-data")
        shutil.rmtree(data, ignore_errors=True)
        os.makedirs(data)
        self.process = subprocess.Popen(
            [storybook, "--headless", "--script", "-", "--seed", str(SEED), "--offline",
             "--no-rec-server", "--data", data, "--shots", self.shots,
             "--trace", self.trace_file] + extra,
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)

    def command(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        return self.process.stdout.readline().rstrip("\n")

    def shot(self, name):
        self.ok("shot " + name)
        with open(os.path.join(self.shots, name + ".png"), "rb") as f:
            return f.read()

    def close(self):
        self.process.stdin.close()
        self.process.wait(30)


class PagePlayer(Player):
    def __init__(self, browser):
        self.browser = browser

    def command(self, line):
        # A scripted touch stands for a person's: what it opens may open.
        return self.browser.evaluate(f"storybook.command({json.dumps(line)})", user_gesture=True)

    def events(self, since=0):
        return self.browser.evaluate(f"storybook.trace({since})")

    def shot(self, name):
        answer = self.command("shot " + name)
        if not answer.startswith("data:image/png;base64,"):
            raise AssertionError(f"shot {name} answered '{answer[:200]}'")
        return base64.b64decode(answer.split(",", 1)[1])

    def audio(self):
        return self.browser.evaluate("storybook.audio()")


# ---------------------------------------------------------------- checks

class Checks:
    def __init__(self):
        self.passed, self.failed = 0, 0

    def check(self, name, ok, detail=""):
        if ok:
            self.passed += 1
            print(f"  ok    {name}")
        else:
            self.failed += 1
            print(f"  FAIL  {name}" + (f": {detail}" if detail else ""))
        return ok


def compare(page_png, desktop_png, name, work):
    """(within tolerance, what was measured); writes the pictures and their difference."""
    a = numpy.asarray(Image.open(io.BytesIO(page_png)).convert("RGB"), dtype=numpy.int16)
    b = numpy.asarray(Image.open(io.BytesIO(desktop_png)).convert("RGB"), dtype=numpy.int16)
    with open(os.path.join(work, f"{name}-page.png"), "wb") as f:
        f.write(page_png)
    with open(os.path.join(work, f"{name}-desktop.png"), "wb") as f:
        f.write(desktop_png)
    if a.shape != b.shape:
        return False, f"sizes differ: {a.shape} against {b.shape}"
    diff = numpy.abs(a - b)
    mean = float(diff.mean())
    share = float((diff.max(axis=2) > CLEAR_DIFF).mean())
    Image.fromarray(numpy.clip(diff * 4, 0, 255).astype(numpy.uint8)).save(
        os.path.join(work, f"{name}-difference.png"))
    measured = f"mean difference {mean:.2f} levels, {100 * share:.2f}% of pixels clearly different"
    return mean <= MEAN_LIMIT and share <= SHARE_LIMIT, measured


# ---------------------------------------------------------------- the journey

# Book 2 (three in the morning) is centred on a first start; its second menu's
# story entry and game two (the bubble game).
HOME_TO_STORY = ["wait 2", "tap 512 400", "wait 4", "tap 176 380", "wait 5"]
GAME_TWO = (871, 380)
REWARD_HOME_BUTTON = (414, 389)
MENU_BACK_BUTTON = (66, 701)
BOX_BUTTON = (93, 70)
TILE_TAG = 252
TAB_HANDLE = (1010, 560)


def win_bubble_game(p, checks):
    """Touches the bubble of each spoken character until the reward comes."""
    seen = len(p.events())
    for turn in range(40):
        spoken = None
        for _ in range(60):  # each turn speaks its character within 30 s
            p.ok("wait 0.5")
            new = p.events(seen)
            seen += len(new)
            for e in new:
                if e.get("ev") == "effect" and e.get("file") in BUBBLE_VOICES:
                    spoken = BUBBLE_VOICES.index(e["file"])
            tree = p.dump()
            if any(n.get("tag") == REWARD_TAG for n in tree.get("children", [])):
                return True
            if spoken is not None:
                break
        if spoken is None:
            return False
        p.ok("wait 0.5")  # touches are taken 0.4 s after the first reading
        for n, to_world in nodes(p.dump()):
            if n.get("tag") == 30 + spoken and n["visible"]:
                x, y = centre(n, to_world)
                p.ok(f"tap {x:.0f} {y:.0f}")
                break
    return False


def first_part(browser, site_url, desktop, checks, work):
    p = PagePlayer(browser)
    browser.open(f"{site_url}/index.html?script&seed={SEED}&offline&size=1024x768", "!!window.storybook")
    ready = browser.evaluate("storybook.ready.then(() => 'ready', e => String(e))")
    if not checks.check("the page starts", ready == "ready", str(ready)):
        return
    first_run = browser.evaluate("storybook.readyAfterMs")
    answer = p.command("jump 3")
    checks.check("a bad line is answered as the headless program answers it",
                 answer == "error: line 1: unknown command 'jump'", answer)
    # A person's first touch lets the page make sound (the app itself takes
    # only the script's touches here).
    browser.click(1010, 10)
    checks.check("a touch starts Web Audio",
                 browser.wait_for("storybook.audio().state === 'running'", 10),
                 str(p.audio().get("state")))

    for line in HOME_TO_STORY[:1]:
        p.ok(line)
        desktop.ok(line)
    same, measured = compare(p.shot("home"), desktop.shot("home"), "home", work)
    checks.check("the home menu looks as on the desktop", same, measured)

    before = len(p.events())
    for line in HOME_TO_STORY[1:]:
        p.ok(line)
        desktop.ok(line)
    layer = p.layer()
    checks.check("the book's story entry opens its first page", layer == "ZSMS_one", layer)
    same, measured = compare(p.shot("story"), desktop.shot("story"), "story", work)
    checks.check("the story page looks as on the desktop", same, measured)

    opened = [e for e in p.events(before)]
    start = next((i for i, e in enumerate(opened)
                  if e.get("ev") == "scene" and "ZSMS_one" in json.dumps(e)), 0)
    narration = {e["file"] for e in opened[start:] if e.get("ev") == "effect" and "file" in e}
    # The browser decodes on threads of its own: give it a moment.
    heard, started = set(), set()
    for _ in iter_wait(10):
        started = {os.path.basename(x["path"]) for x in p.audio()["played"]}
        heard = narration & started
        if heard:
            break
    checks.check("the story page's narration reaches Web Audio", bool(heard),
                 f"effects {sorted(narration)}, started {sorted(started)[-10:]}")
    failed = p.audio()["failed"]
    checks.check("every sound played so far decodes", not failed, str(failed))

    p.ok("back")
    p.ok("wait 2")
    layer = p.layer()
    checks.check("back leads from the story to its book's menu", layer == "ChooseStoryLayer",
                 layer)

    p.ok(f"tap {GAME_TWO[0]} {GAME_TWO[1]}")
    p.ok("wait 2")
    layer = p.layer()
    if not checks.check("game two of the book is the bubble game", layer == "OVBubbleScene",
                        layer):
        return
    won = win_bubble_game(p, checks)
    checks.check("ten right bubbles win the game and bring the brush reward", won)
    stored = [e.get("key") for e in p.events() if e.get("ev") == "setting" and e.get("value") is True]
    checks.check("the reward writes brush 5 into the brush store", "keyE" in stored, str(stored))
    p.ok("wait 6")  # the brush flies into the box, the buttons drop in
    p.ok(f"tap {REWARD_HOME_BUTTON[0]} {REWARD_HOME_BUTTON[1]}")
    p.ok("wait 3")
    p.ok(f"tap {MENU_BACK_BUTTON[0]} {MENU_BACK_BUTTON[1]}")
    p.ok("wait 3")
    p.ok(f"tap {BOX_BUTTON[0]} {BOX_BUTTON[1]}")
    p.ok("wait 10")  # the first visit's introduction
    layer = p.layer()
    checks.check("the box button opens the canvas", layer == "OVCanvasScene", layer)
    shown = frames(p.dump())
    checks.check("the canvas offers the won brush", "brushS5.png" in shown and
                 "shadow5.png" not in shown, str(shown[:40]))
    # Up from the strip onto the picture, finger down, moving, lifted.
    icon = [(n, w) for n, w in nodes(p.dump()) if n.get("frame") == "brushS5.png"]
    if icon:
        x, y = centre(*icon[0])
        p.ok(f"down {x:.0f} {y:.0f}")
        for step in range(1, 11):
            p.ok("wait 0.05")
            p.ok(f"move {x:.0f} {y + step * 30:.0f}")
        p.ok(f"up {x:.0f} {y + 300:.0f}")
        p.ok("wait 0.5")
    stickers = [n for n, _ in nodes(p.dump()) if n.get("frame") == "brush5.png"]
    checks.check("the won brush is dragged onto the picture as a sticker", bool(stickers),
                 str(frames(p.dump())[-10:]))
    browser.evaluate("storybook.sync()")
    print(f"  first run: the page was ready {first_run / 1000:.2f} s after it was asked for")


def wait_for_target(browser, timeout=5):
    deadline = time.time() + timeout
    while time.time() < deadline:
        targets = browser.targets()
        if len(targets) > 1:
            return targets
        time.sleep(0.1)
    return browser.targets()


def second_part(browser, site_url, checks, work):
    """A reload: the brush is still unlocked; the page's own server answers
    the recommendation; the largest seed parses."""
    p = PagePlayer(browser)
    browser.open(f"{site_url}/index.html?script&seed={LARGEST_SEED}&size=1024x768",
                 "!!window.storybook")
    ready = browser.evaluate("storybook.ready.then(() => 'ready', e => String(e))")
    if not checks.check("the page starts again", ready == "ready", str(ready)):
        return
    logs = [e.get("text", "") for e in p.events() if e.get("ev") == "log"]
    checks.check(f"the seed {LARGEST_SEED} parses",
                 f"page: random source seeded with {LARGEST_SEED}" in logs, str(logs[:5]))
    p.ok("net")
    answers = {e.get("tag"): e for e in p.events() if e.get("ev") == "http-answer"}
    checks.check("the recommendation and its picture are fetched",
                 answers.get("recommendlist", {}).get("ok") and
                 answers.get("RecommendImg.jpg", {}).get("ok"), str(answers))
    # Now online: the tile comes in a second after the home menu; a tap on it
    # hands the download to the page, which opens the app's address.
    p.ok("wait 2")
    tile = [(n, w) for n, w in nodes(p.dump()) if n.get("tag") == TILE_TAG and n["visible"]]
    if checks.check("the recommended app's tile comes in", bool(tile)):
        x, y = centre(*tile[0])
        p.ok(f"tap {x:.0f} {y:.0f}")
        p.ok("wait 1")  # it flies off, then hands the download over
        download = [t for t in wait_for_target(browser) if t.get("url", "").endswith("/demo/app.apk")]
        checks.check("a tap on the tile opens the app's download address", bool(download),
                     str([t.get("url") for t in browser.targets()]))
        for t in download:
            browser.close_target(t["id"])
        browser.wait_for("document.visibilityState === 'visible'", 10)
    p.ok("wait 6")
    p.ok(f"tap {BOX_BUTTON[0]} {BOX_BUTTON[1]}")
    p.ok("wait 2")
    layer = p.layer()
    checks.check("after a reload the box button opens the canvas", layer == "OVCanvasScene", layer)
    shown = frames(p.dump())
    checks.check("after a reload the won brush is still there", "brushS5.png" in shown and
                 "shadow5.png" not in shown, str(shown[:40]))

    # The camera, in the tab on the right: the photo is offered as a download.
    p.ok(f"tap {TAB_HANDLE[0]} {TAB_HANDLE[1]}")
    p.ok("wait 1")
    camera = [(n, w) for n, w in nodes(p.dump()) if n.get("frame") == "camera.png"]
    if checks.check("the canvas's tab opens with its camera", bool(camera)):
        x, y = centre(*camera[0])
        p.ok(f"tap {x:.0f} {y:.0f}")
        p.ok("wait 1")
        link = browser.evaluate("(document.querySelector('#downloads a') || {}).download || ''")
        checks.check("the photo is offered as a download", link == "myPicture.png", link)


def open_part(browser, site_url, checks):
    """`open NAME` reaches every screen, also before the home menu is up."""
    p = PagePlayer(browser)
    browser.open(f"{site_url}/index.html?script&seed={SEED}&offline&size=1024x768",
                 "!!window.storybook")
    browser.evaluate("storybook.ready")
    answer = p.command("open OVBeeKiss")
    checks.check("open of an unknown screen names the close ones",
                 answer.startswith("error: line 1: no screen 'OVBeeKiss'") and
                 "OVBeeKissScene" in answer, answer)
    p.ok("open OVBeeKissScene")  # the first line: the intro movie has not ended yet
    p.ok("wait 2")
    layer = p.layer()
    checks.check("open before the home menu is up opens the screen once it is",
                 layer == "OVBeeKissScene", layer)


def third_part(browser, site_url, checks):
    """A person's input, in a page that runs in real time: a click on the
    centred book, the back key asking to close, a touch on the toy box."""
    p = PagePlayer(browser)
    browser.open(f"{site_url}/index.html?seed={SEED}&offline&size=1024x768", "!!window.storybook")
    ready = browser.evaluate("storybook.ready.then(() => 'ready', e => String(e))")
    if not checks.check("the page starts in real time", ready == "ready", str(ready)):
        return
    on_screen = lambda x, y: (x, 768 - y)  # design space has its origin bottom-left
    menu = lambda: [f for f in frames(p.dump()) if f.startswith("mainWord")]
    overlay = "!document.getElementById('overlay').hidden"

    def press(label):
        box = browser.evaluate(
            "(b => b && [b.getBoundingClientRect().x + b.getBoundingClientRect().width / 2,"
            " b.getBoundingClientRect().y + b.getBoundingClientRect().height / 2])"
            f"([...document.querySelectorAll('#overlay button')].find(b => b.textContent === '{label}'))")
        if box:
            browser.click(*box)
        return bool(box)

    def layer_becomes(name, seconds):
        deadline = time.time() + seconds
        while time.time() < deadline:
            if p.layer() == name:
                return True
            time.sleep(0.2)
        return False

    # Real time runs on: wait for what the screen shows, not for seconds.
    def placed(at):
        return any(list(n["position"]) == list(at) for n, _ in nodes(p.dump()))

    def box_button_home():
        return any(n.get("file") == "boxButton.png" and list(n["position"]) == list(BOX_BUTTON)
                   for n, _ in nodes(p.dump()))

    browser.wait_for("storybook.trace().some(e => e.ev === 'scene')", 20)
    # The books take touches once the home menu's entrance is over: until
    # then a click does nothing, and is tried again.
    for _ in range(10):
        browser.click(*on_screen(512, 400))
        if any(menu() for _ in iter_wait(1)):
            break
    opened = any(len(menu()) == 3 and placed(MENU_BACK_BUTTON) for _ in iter_wait(10))
    checks.check("a click on the centred book opens its menu", opened, str(menu()))
    time.sleep(0.5)

    browser.key("Escape", "Escape")
    asked = browser.wait_for(overlay, 5) and "Close the book?" in browser.evaluate(
        "document.getElementById('overlay').textContent")
    checks.check("Escape is the back key: the home menu asks whether to close", asked)
    checks.check("No goes on", press("No") and browser.wait_for("!(" + overlay + ")", 5))

    browser.click(*on_screen(*MENU_BACK_BUTTON))
    closed_menu = any(not menu() for _ in iter_wait(5))
    checks.check("a click on the menu's back button closes it", closed_menu, str(menu()))
    any(box_button_home() for _ in iter_wait(10))
    time.sleep(0.5)
    browser.touch(*on_screen(*BOX_BUTTON))
    checks.check("a touch on the toy box opens the canvas", layer_becomes("OVCanvasScene", 6),
                 p.layer())
    # Another tab in front hides the page: the app goes to the background,
    # and comes back when the page is shown again.
    before = len(p.events())
    other = browser.call("Target.createTarget", url="about:blank")["targetId"]
    hidden = browser.wait_for("document.visibilityState === 'hidden'", 5)
    browser.close_target(other)
    browser.wait_for("document.visibilityState === 'visible'", 5)
    trips = [e.get("ev") for e in p.events(before) if e.get("ev") in ("music-pause", "music-resume")]
    checks.check("a hidden page is the app in the background, shown again it comes back",
                 hidden and trips == ["music-pause", "music-resume"], f"hidden {hidden}, {trips}")

    was = p.layer()
    browser.key("Backspace", "Backspace")
    checks.check("Backspace is the back key: the canvas goes home",
                 was == "OVCanvasScene" and layer_becomes("ChooseStoryLayer", 6), p.layer())
    time.sleep(1)
    browser.key("Escape", "Escape")
    closed = browser.wait_for(overlay, 5) and press("Yes") and browser.wait_for(
        "document.getElementById('overlay').textContent.includes('closed')", 5)
    checks.check("Yes closes the book", closed)
    checks.check("the photo of the visit before is still in the writable folder",
                 browser.evaluate("Module.FS.analyzePath('/data/myPicture.png').exists"))


def canvas_picture(browser):
    """What the browser shows of the canvas, as the page's frames drew it."""
    r = browser.evaluate("(r => [r.x, r.y, r.width, r.height])"
                         "(document.getElementById('canvas').getBoundingClientRect())")
    shot = browser.call("Page.captureScreenshot", format="png",
                        clip={"x": r[0], "y": r[1], "width": r[2], "height": r[3], "scale": 1})
    return base64.b64decode(shot["data"])


def entry_part(browser, site_url, checks, work):
    """A page in real time entering the game with the largest picture from
    the home menu: the menu's picture stays while the game's pictures come in,
    no frame waits for a whole picture, and then the game shows in full."""
    p = PagePlayer(browser)
    browser.open(f"{site_url}/index.html?seed={SEED}&offline&size=1024x768", "!!window.storybook")
    ready = browser.evaluate("storybook.ready.then(() => 'ready', e => String(e))")
    if not checks.check("the page starts in real time for entering a game", ready == "ready",
                        str(ready)):
        return
    browser.wait_for("storybook.trace().some(e => e.ev === 'scene')", 20)
    time.sleep(2)  # the home menu's own pictures are in
    entry = entering.enter(browser, "OVMonsterScene")
    checks.check("entering a game from the home menu holds the menu's picture meanwhile",
                 entry["held"] >= 2 and p.layer() == "OVMonsterScene",
                 f"{entry['held']} held frames, {p.layer()}")
    checks.check(f"no frame of the page takes over {ENTRY_FRAME_LIMIT_MS} ms while entering",
                 0 < entry["longest"] <= ENTRY_FRAME_LIMIT_MS,
                 f"longest {entry['longest']:.1f} ms: {[round(f[2], 1) for f in entry['entry']]}")
    time.sleep(2)  # the monsters have come in
    same, measured = compare(canvas_picture(browser), p.shot("entered"), "entered", work)
    checks.check("then the page shows the game in full, as a screenshot takes it", same, measured)
    print(f"  entering the monster game: {entry['held']} frames held, shown after "
          f"{entry['shown_after_ms']:.0f} ms; the change {entry['change_ms']:.1f} ms, "
          f"the longest frame {entry['longest']:.1f} ms")


# A second of video, made by the browser itself (MediaRecorder on a canvas).
MAKE_MOVIE = """new Promise((resolve, reject) => {
  const c = document.createElement('canvas');
  c.width = 64; c.height = 48;
  const g = c.getContext('2d');
  const r = new MediaRecorder(c.captureStream(30), {mimeType: 'video/webm'});
  const parts = [];
  r.ondataavailable = e => parts.push(e.data);
  r.onerror = e => reject(String(e.error));
  r.onstop = async () => {
    const bytes = new Uint8Array(await new Blob(parts).arrayBuffer());
    let text = '';
    for (const b of bytes) text += String.fromCharCode(b);
    resolve(btoa(text));
  };
  r.start();
  let n = 0;
  const t = setInterval(() => {
    g.fillStyle = n++ % 2 ? '#e33' : '#33e';
    g.fillRect(0, 0, 64, 48);
    if (n > 30) { clearInterval(t); r.stop(); }
  }, 33);
})"""


def movie_part(browser, site, pack, work, checks):
    """A pack with an intro movie: the page plays it in a <video>, and the
    home menu comes only after it."""
    browser.open("about:blank")
    try:
        movie = base64.b64decode(browser.evaluate(MAKE_MOVIE))
    except devtools.DevToolsError as e:
        checks.check("the browser makes a movie for the pack", False, str(e))
        return
    with_movie = os.path.join(work, "site-with-movie")
    shutil.copytree(site, with_movie, ignore=shutil.ignore_patterns("pack.*"))
    pack_copy = os.path.join(work, "pack-with-movie")
    shutil.copytree(pack, pack_copy, ignore=shutil.ignore_patterns(".stamp"))
    with open(os.path.join(pack_copy, "intro.webm"), "wb") as f:
        f.write(movie)
    subprocess.run([sys.executable, FILE_PACKAGER,
                    os.path.join(with_movie, "pack.data"), "--preload", pack_copy + "@/pack",
                    "--js-output=" + os.path.join(with_movie, "pack.js"), "--no-node"],
                   check=True, capture_output=True)
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(Handler, directory=with_movie))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        p = PagePlayer(browser)
        url = f"http://127.0.0.1:{server.server_address[1]}"
        browser.open(f"{url}/index.html?seed={SEED}&offline&size=1024x768", "!!window.storybook")
        scene = "storybook.trace().some(e => e.ev === 'scene')"
        playing = browser.wait_for("!!document.querySelector('#overlay video')", 20)
        early = playing and browser.evaluate(scene)
        checks.check("the pack's intro movie plays in a <video> before the home menu",
                     playing and not early, f"video {playing}, home menu already {early}")
        after = browser.wait_for(scene, 20) and not browser.evaluate(
            "!!document.querySelector('#overlay video')")
        checks.check("the home menu comes when the movie is over", after, str(p.layer()))
    finally:
        server.shutdown()
        shutil.rmtree(with_movie, ignore_errors=True)
        shutil.rmtree(pack_copy, ignore_errors=True)


def iter_wait(seconds, step=0.2):
    deadline = time.time() + seconds
    while time.time() < deadline:
        yield
        time.sleep(step)


# ---------------------------------------------------------------- the server

SAMPLE_PICTURE = "/demo/recommend.png"
FILE_PACKAGER = "/usr/share/emscripten/tools/file_packager.py"


class Handler(http.server.SimpleHTTPRequestHandler):
    """The page's files, and a recommendation answer naming a picture of the pack."""

    def log_message(self, *args):
        pass

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        self.rfile.read(length)
        if not self.path.startswith("/api/app/resourcelist_ng.json"):
            self.send_error(404)
            return
        base = f"http://{self.headers.get('Host')}"
        answer = json.dumps({"data": {"resourceList": [{
            "displayOrder": 1, "original": base + SAMPLE_PICTURE, "action": base + "/demo/app.apk",
            "title": "Tangram", "subtitle": "org.example.tangram"}]}}).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(answer)))
        self.end_headers()
        self.wfile.write(answer)

    def do_GET(self):
        if self.path == SAMPLE_PICTURE:
            buf = io.BytesIO()
            Image.new("RGB", (200, 150), (240, 180, 60)).save(buf, "PNG")
            body = buf.getvalue()
            self.send_response(200)
            self.send_header("Content-Type", "image/png")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        super().do_GET()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--site", required=True, help="the page's folder (build-web/out)")
    ap.add_argument("--storybook", required=True, help="the desktop program")
    ap.add_argument("--work", required=True, help="where pictures and logs go")
    ap.add_argument("--pack", help="the asset pack (build/pack): a copy with an intro movie is tried")
    a = ap.parse_args()
    shutil.rmtree(a.work, ignore_errors=True)
    os.makedirs(a.work)

    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(Handler, directory=a.site))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    site_url = f"http://127.0.0.1:{server.server_address[1]}"
    print(f"page test: serving {a.site} at {site_url}")

    checks = Checks()
    started = time.time()
    browser = desktop = None
    try:
        browser = devtools.Browser(1024, 768)
        desktop = DesktopPlayer(a.storybook, a.work, [])
        first_part(browser, site_url, desktop, checks, a.work)
        second_part(browser, site_url, checks, a.work)
        open_part(browser, site_url, checks)
        third_part(browser, site_url, checks)
        entry_part(browser, site_url, checks, a.work)
        if a.pack:
            movie_part(browser, a.site, a.pack, a.work, checks)
    except Exception:
        checks.check("the journey runs to its end", False, traceback.format_exc())
    finally:
        if browser:
            with open(os.path.join(a.work, "console.txt"), "w") as f:
                f.write("\n".join(browser.console))
            browser.quit()
        if desktop:
            desktop.close()
        server.shutdown()
    print(f"page test: {time.time() - started:.0f} s; pictures and the page's console in {a.work}")
    print(f"{checks.passed} passed, {checks.failed} failed")
    return 0 if checks.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
