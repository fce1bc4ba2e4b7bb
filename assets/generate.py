#!/usr/bin/python3
"""Builds the app's asset pack from the manifest in assets/manifest/.

Run with Debian's interpreter (it needs python3-pil and python3-numpy):

    /usr/bin/python3 assets/generate.py --manifest assets/manifest --out build/pack

The manifest is one JSON file per part of the app. Each may hold:

  "pictures":  picture files   {name, size [w, h], role, label, ...}
  "atlases":   sprite sheets   {name (.plist), sheet (.png, default: the plist's name),
                                defaults {...}, frames [{name, size, role, ...}]}
  "particles": emitter files   {name (.plist), emitter (glitter|hint|hearts|splash),
                                texture (.png), shape (star|dot|heart|puff), params {...}}
  "sounds":    sounds          {name (.mp3|.wav|.ogg), kind (effect|voice|narration|music),
                                duration | (at, next) | word, text, pinyin, strip,
                                speaker (word|lion|narrator)}
  "fonts":     font files      {name (fonts/*.ttf|.ttc|.otf), from (an installed file),
                                licence (the name of its licence text), licence_from}

A picture, frame or sound may give "pattern" ("sfish%04d.png") with "range" [first, last]
or "values" [...] instead of "name"; every %d in the pattern takes the index. Lists
under "labels", "chars", "pinyin", "scenes", "highlight" and "texts" are per index. A label may
hold %d too. Keys starting with "note" are comments.

Pictures are friendly placeholder art: a rounded shape in a colour per role with its
name on it; word cards and character tiles show their Chinese characters. Backgrounds
and clouds carry no caption, and a picture the app shows mirrored ("mirrored": true)
no text at all, since it would read backwards. Effects are
short tones and chirps that differ by name, music a gentle loop. Voices and narration
are spoken in Mandarin by espeak-ng: a voice clip says its "word" (or the lion's
"text"), a narration clip its "text", read from its "pinyin" (with tone marks) where
given; each must end inside its slot (a voice under 2 s, a sentence before the page's
next cue), or the manifest is refused. A sentence strip picture shows the sentences
of the clips whose "strip" names it, with the pinyin above each character. A word's
"pinyin" (of a word voice, or of a picture's "chars") carries its tone marks too, one
syllable per character, apart: "hǎi guī", a neutral syllable unmarked ("tù zi"); the
voice reads it and the picture shows it written as one word ("hǎiguī").

Besides the files the pack gets index.json (every file with its kind; atlases with
their frames) and, with --stamp, a stamp file once everything is written. Outputs whose
inputs did not change since the last run are kept as they are.
"""

import argparse
import hashlib
import json
import math
import multiprocessing
import os
import plistlib
import re
import subprocess
import sys
import tempfile
import time
import wave
from functools import lru_cache

try:
    import numpy as np
    from PIL import Image, ImageDraw, ImageFilter, ImageFont
except ImportError as exc:  # the build must say what is missing, not just fail
    sys.stderr.write(f"generate.py: {exc}; install python3-pil and python3-numpy "
                     "and run with /usr/bin/python3\n")
    sys.exit(2)

INDEX_VERSION = 1
CJK_FONT = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
LATIN_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
SAMPLE_RATE = 22050
MP3_KBPS = 24
MAX_SHEET = 2048
SHEET_PAD = 2

ROLES = {
    "background", "cover", "foreground", "page", "character", "monster", "ladybug", "mascot",
    "hands", "eyes", "button", "light", "card", "word", "strip", "title", "banner", "star",
    "cloud", "shadow", "shade", "overlay", "effect", "rays", "ring", "panel", "board", "frame",
    "cardback", "cardface", "levels", "icon", "sticker", "silhouette", "tile", "thumb", "prop",
    "plant", "rain", "bubble", "tab", "particle",
}
SOUND_KINDS = {"effect", "voice", "narration", "music"}
NARRATION_BREATH = 0.5  # a sentence ends this long before the page's next cue
EMITTERS = {"glitter", "hint", "hearts", "splash"}
SHAPES = {"star", "dot", "heart", "puff"}
PER_INDEX = {"labels": "label", "chars": "chars", "pinyin": "pinyin", "scenes": "scene",
             "highlight": "highlight", "texts": "text"}
PICTURE_KEYS = {"name", "pattern", "range", "values", "size", "role", "label", "chars", "pinyin",
                "scene", "icon", "body", "colour", "pressed", "plain", "overlay", "highlight",
                "seed", "margin_top", "also_file", "mirrored"} | (set(PER_INDEX) - {"texts"})
SOUND_KEYS = {"name", "pattern", "range", "values", "kind", "duration", "at", "next", "word",
              "pinyin", "label", "text", "texts", "strip", "speaker"}
ATLAS_KEYS = {"name", "sheet", "defaults", "frames"}
PARTICLE_KEYS = {"name", "emitter", "texture", "shape", "params"}
FONT_KEYS = {"name", "from", "licence", "licence_from"}
GROUP_KEYS = {"group", "about", "pictures", "atlases", "particles", "sounds", "fonts"}


class ManifestError(Exception):
    pass


def log(msg):
    sys.stderr.write(f"generate.py: {msg}\n")


# ---------------------------------------------------------------- manifest

def _strip_notes(entry):
    return {k: v for k, v in entry.items() if not k.startswith("note")}


def _check_keys(where, entry, allowed):
    unknown = sorted(set(entry) - allowed)
    if unknown:
        raise ManifestError(f"{where}: unknown key(s) {', '.join(unknown)}")


def _expand(where, entry):
    """One entry, or one per index of its pattern."""
    if "pattern" not in entry:
        if "name" not in entry or not isinstance(entry["name"], str) or not entry["name"]:
            raise ManifestError(f"{where}: needs a \"name\" or a \"pattern\"")
        return [dict(entry)]
    pattern = entry["pattern"]
    holes = len(re.findall(r"%0?\d*d", pattern))
    if not isinstance(pattern, str) or holes == 0:
        raise ManifestError(f"{where}: pattern {pattern!r} has no %d")
    if "values" in entry:
        values = entry["values"]
    elif "range" in entry:
        rng = entry["range"]
        if (not isinstance(rng, list) or len(rng) != 2 or not all(isinstance(v, int) for v in rng)
                or rng[0] > rng[1]):
            raise ManifestError(f"{where}: range must be [first, last], got {rng!r}")
        values = list(range(rng[0], rng[1] + 1))
    else:
        raise ManifestError(f"{where}: pattern {pattern!r} needs a \"range\" or \"values\"")
    if not values or not all(isinstance(v, int) and v >= 0 for v in values):
        raise ManifestError(f"{where}: pattern values must be non-negative integers")
    out = []
    for i, value in enumerate(values):
        item = {k: v for k, v in entry.items() if k not in ("pattern", "range", "values")}
        item["name"] = pattern % ((value,) * holes)
        item["index"] = value
        for plural, single in PER_INDEX.items():
            if plural in entry:
                seq = entry[plural]
                if not isinstance(seq, list) or len(seq) != len(values):
                    raise ManifestError(f"{where}: \"{plural}\" needs {len(values)} entries, "
                                        f"one per index of {pattern!r}")
                item.pop(plural)
                item[single] = seq[i]
            elif single in entry and isinstance(entry[single], list) and single != "highlight":
                raise ManifestError(f"{where}: \"{single}\" is a list; use \"{plural}\"")
        label = item.get("label")
        if isinstance(label, str) and "%d" in label:
            item["label"] = label.replace("%d", str(value))
        out.append(item)
    return out


def _check_picture(where, item):
    size = item.get("size")
    if (not isinstance(size, list) or len(size) != 2 or not all(isinstance(v, int) for v in size)
            or not all(1 <= v <= 4096 for v in size)):
        raise ManifestError(f"{where} {item['name']!r}: size must be [w, h] in 1..4096, got {size!r}")
    if item.get("role") not in ROLES:
        raise ManifestError(f"{where} {item['name']!r}: unknown role {item.get('role')!r}")
    if not re.search(r"\.(png|jpg|jpeg)$", item["name"], re.I):
        raise ManifestError(f"{where} {item['name']!r}: a picture is .png or .jpg")
    body = item.get("body")
    if body is not None and (not isinstance(body, list) or len(body) != 4):
        raise ManifestError(f"{where} {item['name']!r}: body must be [x, y, w, h]")
    if "pinyin" in item:
        word_syllables(f"{where} {item['name']!r}", item.get("chars"), item["pinyin"])
    item.setdefault("label", _default_label(item["name"]))


def _default_label(name):
    base = os.path.splitext(os.path.basename(name))[0]
    return re.sub(r"[_\-]+", " ", base)


def _sound_duration(where, item):
    kind = item["kind"]
    if "duration" in item:
        d = item["duration"]
    elif "at" in item and "next" in item:
        # Sentence clips fill the time to the page's next narration step, less a breath.
        d = float(item["next"]) - float(item["at"]) - NARRATION_BREATH
    elif kind == "voice" and (item.get("word") or item.get("text")):
        d = VOICE_SLOT
    else:
        raise ManifestError(f"{where} {item['name']!r}: needs a duration, at/next or a word")
    if not isinstance(d, (int, float)) or not 0.05 <= d <= 300:
        raise ManifestError(f"{where} {item['name']!r}: duration {d!r} out of range")
    return round(float(d), 3)


def load_manifest(manifest_dir):
    """All entries of the manifest, expanded and checked."""
    files = sorted(f for f in os.listdir(manifest_dir) if f.endswith(".json"))
    if not files:
        raise ManifestError(f"{manifest_dir}: no manifest files (*.json)")
    pictures, atlases, particles, sounds, fonts = [], [], [], [], []
    for fname in files:
        path = os.path.join(manifest_dir, fname)
        try:
            with open(path, encoding="utf-8") as fh:
                data = json.load(fh)
        except json.JSONDecodeError as exc:
            raise ManifestError(f"{fname}: not valid JSON: {exc}") from None
        except OSError as exc:
            raise ManifestError(f"{fname}: cannot read: {exc}") from None
        if not isinstance(data, dict):
            raise ManifestError(f"{fname}: the top level must be an object")
        _check_keys(fname, _strip_notes(data), GROUP_KEYS)
        group = data.get("group", os.path.splitext(fname)[0])
        for n, raw in enumerate(data.get("pictures", [])):
            where = f"{fname}: pictures[{n}]"
            raw = _strip_notes(raw)
            _check_keys(where, raw, PICTURE_KEYS)
            for item in _expand(where, raw):
                _check_picture(where, item)
                item["group"], item["file"] = group, fname
                pictures.append(item)
        for n, raw in enumerate(data.get("atlases", [])):
            where = f"{fname}: atlases[{n}]"
            raw = _strip_notes(raw)
            _check_keys(where, raw, ATLAS_KEYS)
            name = raw.get("name", "")
            if not isinstance(name, str) or not name.endswith(".plist"):
                raise ManifestError(f"{where}: an atlas is named *.plist, got {name!r}")
            defaults = _strip_notes(raw.get("defaults", {}))
            _check_keys(where + " defaults", defaults, PICTURE_KEYS)
            frames, seen = [], set()
            for k, fraw in enumerate(raw.get("frames", [])):
                fwhere = f"{where} ({name}) frames[{k}]"
                fraw = _strip_notes(fraw)
                _check_keys(fwhere, fraw, PICTURE_KEYS)
                for item in _expand(fwhere, {**defaults, **fraw}):
                    _check_picture(fwhere, item)
                    if not item["name"].endswith(".png"):
                        raise ManifestError(f"{fwhere}: frame {item['name']!r} must be .png")
                    if item["name"] in seen:
                        raise ManifestError(f"{fwhere}: frame {item['name']!r} twice in {name}")
                    seen.add(item["name"])
                    item["group"], item["file"] = group, fname
                    frames.append(item)
                    if item.get("also_file"):
                        pictures.append(dict(item))
            if not frames:
                raise ManifestError(f"{where}: atlas {name} has no frames")
            sheet = raw.get("sheet", name[:-len(".plist")] + ".png")
            atlases.append({"name": name, "sheet": sheet, "frames": frames, "group": group, "file": fname})
        for n, raw in enumerate(data.get("particles", [])):
            where = f"{fname}: particles[{n}]"
            raw = _strip_notes(raw)
            _check_keys(where, raw, PARTICLE_KEYS)
            if not str(raw.get("name", "")).endswith(".plist"):
                raise ManifestError(f"{where}: a particle file is named *.plist")
            if raw.get("emitter") not in EMITTERS:
                raise ManifestError(f"{where}: emitter must be one of {sorted(EMITTERS)}")
            if not str(raw.get("texture", "")).endswith(".png"):
                raise ManifestError(f"{where}: texture must name a .png")
            if raw.get("shape", "dot") not in SHAPES:
                raise ManifestError(f"{where}: shape must be one of {sorted(SHAPES)}")
            if not isinstance(raw.get("params", {}), dict):
                raise ManifestError(f"{where}: params must be an object")
            particles.append({**raw, "group": group, "file": fname})
        for n, raw in enumerate(data.get("sounds", [])):
            where = f"{fname}: sounds[{n}]"
            raw = _strip_notes(raw)
            _check_keys(where, raw, SOUND_KEYS)
            for item in _expand(where, raw):
                if item.get("kind") not in SOUND_KINDS:
                    raise ManifestError(f"{where} {item['name']!r}: kind must be one of "
                                        f"{sorted(SOUND_KINDS)}")
                if not re.search(r"\.(mp3|wav|ogg)$", item["name"]):
                    raise ManifestError(f"{where} {item['name']!r}: a sound is .mp3, .wav or .ogg")
                item["duration"] = _sound_duration(where, item)
                if item["kind"] in SPEECH_KINDS:
                    check_speech(where, item)
                item["group"], item["file"] = group, fname
                sounds.append(item)
        for n, raw in enumerate(data.get("fonts", [])):
            where = f"{fname}: fonts[{n}]"
            raw = _strip_notes(raw)
            _check_keys(where, raw, FONT_KEYS)
            if not re.fullmatch(r"fonts/[^/]+\.(ttf|ttc|otf)", str(raw.get("name", ""))):
                raise ManifestError(f"{where}: a font is named fonts/*.ttf, .ttc or .otf")
            for key in ("from", "licence", "licence_from"):
                if not isinstance(raw.get(key), str) or not raw[key]:
                    raise ManifestError(f"{where}: needs \"{key}\"")
            for key in ("from", "licence_from"):
                if not os.path.isfile(raw[key]):
                    raise ManifestError(f"{where}: {raw[key]} is not installed "
                                        "(install the font packages of scripts/packages.txt)")
            fonts.append({**raw, "group": group, "file": fname})

    attach_sentences(pictures, atlases, sounds)

    # Every file of the pack has one owner.
    owners = {}

    def claim(path, what):
        key = path.lower()
        if key in owners:
            raise ManifestError(f"{path!r} is made twice: by {owners[key]} and by {what}")
        owners[key] = what

    for p in pictures:
        claim(p["name"], f"a picture in {p['file']}")
    for a in atlases:
        claim(a["name"], f"an atlas in {a['file']}")
        claim(a["sheet"], f"the sheet of {a['name']} in {a['file']}")
    for p in particles:
        claim(p["name"], f"a particle file in {p['file']}")
        claim(p["texture"], f"the texture of {p['name']} in {p['file']}")
    for s in sounds:
        claim(s["name"], f"a sound in {s['file']}")
    for f in fonts:
        claim(f["name"], f"a font in {f['file']}")
        claim(f["licence"], f"the licence of {f['name']} in {f['file']}")
    for path in owners:
        if path.startswith("/") or ".." in path.split("/") or path in ("index.json",):
            raise ManifestError(f"{path!r} ({owners[path]}): not a name inside the pack")
    return {"pictures": pictures, "atlases": atlases, "particles": particles, "sounds": sounds,
            "fonts": fonts}


# ---------------------------------------------------------------- helpers

def name_hash(text):
    return int.from_bytes(hashlib.sha1(text.encode("utf-8")).digest()[:8], "little")


def atomic_write_bytes(path, data):
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    fd, tmp = tempfile.mkstemp(dir=os.path.dirname(path) or ".", prefix=".tmp-")
    try:
        with os.fdopen(fd, "wb") as fh:
            fh.write(data)
        os.replace(tmp, path)
    except BaseException:
        if os.path.exists(tmp):
            os.unlink(tmp)
        raise


def save_image(img, path):
    import io
    buf = io.BytesIO()
    if re.search(r"\.jpe?g$", path, re.I):
        img.convert("RGB").save(buf, "JPEG", quality=82, optimize=True)
    else:
        img.save(buf, "PNG", optimize=False, compress_level=9)
    atomic_write_bytes(path, buf.getvalue())


# ---------------------------------------------------------------- pictures

NAMED_COLOURS = {
    "red": (232, 76, 61), "yellow": (246, 196, 48), "green": (88, 184, 92), "blue": (66, 139, 222),
    "violet": (155, 89, 182), "orange": (243, 140, 40), "pink": (240, 128, 170),
    "grey": (150, 158, 170), "white": (250, 250, 250),
}
ROLE_COLOURS = {
    "button": (255, 152, 38), "light": (255, 236, 120), "card": (255, 248, 225),
    "word": (225, 242, 255), "strip": (250, 238, 200), "title": (255, 214, 92),
    "banner": (255, 200, 60), "star": (255, 214, 40), "cloud": (250, 252, 255),
    "panel": (226, 214, 250), "board": (196, 140, 88), "frame": (170, 110, 60),
    "cardback": (80, 130, 220), "cardface": (255, 252, 240), "levels": (120, 190, 120),
    "icon": (255, 170, 90), "sticker": (255, 120, 150), "silhouette": (120, 120, 130),
    "tile": (255, 255, 255), "prop": (190, 150, 110), "plant": (80, 170, 80),
    "rain": (120, 170, 240), "bubble": (170, 220, 255), "tab": (240, 200, 140),
    "mascot": (238, 170, 60), "eyes": (255, 255, 255), "page": (252, 250, 244),
}
PASTELS = [(240, 128, 128), (246, 178, 107), (241, 210, 120), (147, 196, 125), (118, 196, 200),
           (111, 168, 220), (142, 124, 195), (194, 123, 160), (200, 160, 110), (160, 190, 90)]
SCENES = {
    # sky top, sky bottom, ground, ground line height (share of picture), decoration
    "meadow": ((120, 190, 250), (210, 236, 255), (120, 196, 96), 0.30, "hills"),
    "forest": ((110, 170, 220), (200, 226, 240), (86, 150, 80), 0.28, "trees"),
    "well": ((100, 160, 230), (190, 220, 250), (150, 140, 120), 0.34, "well"),
    "sea": ((90, 170, 240), (190, 226, 255), (60, 130, 200), 0.40, "waves"),
    "orchard": ((140, 200, 250), (220, 240, 255), (130, 190, 90), 0.30, "fruit"),
    "shore": ((120, 190, 245), (220, 238, 255), (226, 206, 150), 0.32, "reeds"),
    "underwater": ((40, 110, 180), (90, 180, 220), (200, 180, 120), 0.14, "bubbles"),
    "seafloor": ((30, 100, 170), (80, 170, 210), (214, 190, 130), 0.22, "bubbles"),
    "stage": ((90, 60, 140), (170, 120, 200), (150, 100, 70), 0.22, "curtain"),
    "garden": ((130, 200, 250), (220, 240, 255), (110, 190, 90), 0.26, "flowers"),
    "table": ((170, 120, 80), (200, 150, 100), (150, 100, 60), 0.0, "wood"),
}


@lru_cache(maxsize=256)
def _font(path, size):
    return ImageFont.truetype(path, size)


def _font_for(text):
    return CJK_FONT if any(ord(c) > 0x2ff for c in text) else LATIN_FONT


def fit_text(draw, text, box, colour, stroke=None, max_size=None, min_size=8):
    """Draws text centred in box (x0, y0, x1, y1) at the largest size that fits."""
    if not text:
        return
    x0, y0, x1, y1 = box
    bw, bh = max(1, x1 - x0), max(1, y1 - y0)
    path = _font_for(text)
    size = int(min(bh, max_size or bh))
    while size >= min_size:
        font = _font(path, size)
        sw = max(1, size // 14) if stroke else 0
        l, t, r, b = draw.textbbox((0, 0), text, font=font, stroke_width=sw)
        if r - l <= bw and b - t <= bh:
            break
        size = int(size * 0.88) if size > 12 else size - 1
    if size < min_size:
        return
    font = _font(path, size)
    sw = max(1, size // 14) if stroke else 0
    l, t, r, b = draw.textbbox((0, 0), text, font=font, stroke_width=sw)
    x = x0 + (bw - (r - l)) / 2 - l
    y = y0 + (bh - (b - t)) / 2 - t
    draw.text((x, y), text, font=font, fill=colour, stroke_width=sw, stroke_fill=stroke)


def _darker(c, f=0.7):
    return tuple(int(v * f) for v in c[:3])


def _lighter(c, f=0.45):
    return tuple(int(v + (255 - v) * f) for v in c[:3])


def _colour_for(item):
    if item.get("colour") in NAMED_COLOURS:
        return NAMED_COLOURS[item["colour"]]
    role = item["role"]
    if role in ("character", "monster", "ladybug", "icon", "sticker", "prop"):
        base = item.get("label") or item["name"]
        return PASTELS[name_hash(re.sub(r"\s*\d+$", "", base)) % len(PASTELS)]
    return ROLE_COLOURS.get(role, (200, 200, 200))


def _body_box(item, w, h, inset=0.06):
    """The box the shape is drawn in, in top-down pixel coordinates."""
    body = item.get("body")
    if body:
        bx, by, bw, bh = body  # bottom-left origin, as the layouts count
        return (bx, h - by - bh, bx + bw, h - by)
    m = max(1, int(min(w, h) * inset))
    return (m, m, w - m - 1, h - m - 1)


def _rounded(draw, box, fill, outline=None, width=3, radius=None):
    x0, y0, x1, y1 = box
    r = radius if radius is not None else max(2, int(min(x1 - x0, y1 - y0) * 0.22))
    draw.rounded_rectangle(box, radius=r, fill=fill, outline=outline, width=width)


def _star_points(cx, cy, r_out, r_in, n=5, rot=-90):
    pts = []
    for k in range(n * 2):
        r = r_out if k % 2 == 0 else r_in
        a = math.radians(rot + k * 180 / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def _eyes(draw, cx, cy, size, look=0):
    er = max(2, size)
    for dx in (-1.4, 1.4):
        ex = cx + dx * er
        draw.ellipse((ex - er, cy - er, ex + er, cy + er), fill=(255, 255, 255), outline=(40, 40, 40),
                     width=max(1, er // 5))
        pr = er * 0.5
        px = ex + look * er * 0.35
        draw.ellipse((px - pr, cy - pr, px + pr, cy + pr), fill=(30, 30, 30))


def _label_box(box, frac_top=0.55):
    x0, y0, x1, y1 = box
    return (x0 + (x1 - x0) * 0.08, y0 + (y1 - y0) * frac_top, x1 - (x1 - x0) * 0.08,
            y1 - (y1 - y0) * 0.06)


def _scene(w, h, scene, seed):
    top, bottom, ground, gh, deco = SCENES.get(scene, SCENES["meadow"])
    grad = Image.new("RGB", (1, 256))
    for y in range(256):
        t = y / 255
        grad.putpixel((0, y), tuple(int(top[i] * (1 - t) + bottom[i] * t) for i in range(3)))
    img = grad.resize((w, h), Image.BILINEAR).convert("RGBA")
    d = ImageDraw.Draw(img)
    gy = int(h * (1 - gh))
    rnd = seed
    if deco == "wood":
        for k in range(0, h, max(8, h // 12)):
            d.line((0, k, w, k), fill=_darker(top, 0.85), width=3)
        return img
    if deco == "curtain":
        for k in range(0, w, max(20, w // 16)):
            d.rectangle((k, 0, k + w // 32, h), fill=_darker(top, 0.8))
    if deco in ("hills", "fruit", "garden", "flowers", "trees", "reeds"):
        for k in range(3):
            rnd = (rnd * 1103515245 + 12345) & 0x7fffffff
            cx = (rnd % (w + 200)) - 100
            rr = w * (0.25 + 0.1 * k)
            d.ellipse((cx - rr, gy - rr * 0.35, cx + rr, gy + rr * 0.35), fill=_lighter(ground, 0.2))
    if deco not in ("bubbles",):
        d.ellipse((w * 0.82, h * 0.06, w * 0.82 + h * 0.12, h * 0.18), fill=(255, 236, 140))
    d.rectangle((0, gy, w, h), fill=ground)
    if deco == "waves":
        for k in range(6):
            y = gy + k * (h - gy) // 6 + 6
            for x in range(0, w, 60):
                d.arc((x, y - 10, x + 60, y + 10), 180, 360, fill=_lighter(ground, 0.35), width=3)
    elif deco == "trees" or deco == "fruit":
        for k in range(5):
            rnd = (rnd * 1103515245 + 12345) & 0x7fffffff
            x = (rnd % w)
            th = h * 0.25
            d.rectangle((x - w * 0.012, gy - th, x + w * 0.012, gy + 4), fill=(120, 82, 50))
            d.ellipse((x - th * 0.45, gy - th * 1.6, x + th * 0.45, gy - th * 0.7), fill=(70, 150, 70))
            if deco == "fruit":
                for j in range(4):
                    fx = x + (j - 1.5) * th * 0.18
                    fy = gy - th * (1.05 + 0.12 * (j % 2))
                    d.ellipse((fx - 8, fy - 8, fx + 8, fy + 8), fill=(240, 150, 40))
    elif deco == "well":
        cx, cw = w * 0.5, w * 0.22
        d.rectangle((cx - cw, gy - h * 0.08, cx + cw, gy + h * 0.05), fill=(170, 160, 150),
                    outline=(110, 100, 90), width=4)
        for k in range(5):
            x = cx - cw + k * cw * 0.5
            d.line((x, gy - h * 0.08, x, gy + h * 0.05), fill=(110, 100, 90), width=2)
    elif deco == "reeds":
        for k in range(14):
            rnd = (rnd * 1103515245 + 12345) & 0x7fffffff
            x = rnd % w
            d.line((x, gy + 10, x + 6, gy - h * 0.12), fill=(90, 140, 60), width=4)
    elif deco in ("flowers", "garden"):
        for k in range(10):
            rnd = (rnd * 1103515245 + 12345) & 0x7fffffff
            x, y = rnd % w, gy + (rnd >> 8) % max(1, h - gy)
            d.ellipse((x - 9, y - 9, x + 9, y + 9), fill=PASTELS[k % len(PASTELS)])
    if deco == "bubbles":
        for k in range(18):
            rnd = (rnd * 1103515245 + 12345) & 0x7fffffff
            x, y, r = rnd % w, (rnd >> 6) % max(1, gy), 6 + (rnd >> 12) % 16
            d.ellipse((x - r, y - r, x + r, y + r), outline=(220, 240, 255), width=2)
        for k in range(6):
            x = (k + 0.5) * w / 6
            d.polygon([(x - 12, h), (x + 12, h), (x + 4, gy - h * 0.1)], fill=(60, 150, 90))
    return img


def _icon(draw, icon, box, colour):
    x0, y0, x1, y1 = box
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    s = min(x1 - x0, y1 - y0) * 0.36
    if icon in ("arrow", "arrow_right"):
        k = 1 if icon == "arrow_right" else -1
        draw.polygon([(cx + k * s, cy), (cx - k * s * 0.2, cy - s), (cx - k * s * 0.2, cy + s)],
                     fill=colour)
        draw.rectangle((min(cx - k * s * 0.2, cx - k * s), cy - s * 0.35,
                        max(cx - k * s * 0.2, cx - k * s), cy + s * 0.35), fill=colour)
    elif icon == "home":
        draw.polygon([(cx, cy - s), (cx - s, cy), (cx + s, cy)], fill=colour)
        draw.rectangle((cx - s * 0.7, cy, cx + s * 0.7, cy + s * 0.9), fill=colour)
    elif icon == "play":
        draw.polygon([(cx - s * 0.6, cy - s), (cx - s * 0.6, cy + s), (cx + s, cy)], fill=colour)
    elif icon == "pause":
        draw.rectangle((cx - s * 0.7, cy - s, cx - s * 0.2, cy + s), fill=colour)
        draw.rectangle((cx + s * 0.2, cy - s, cx + s * 0.7, cy + s), fill=colour)
    elif icon == "speaker":
        draw.polygon([(cx - s, cy - s * 0.4), (cx - s * 0.3, cy - s * 0.4), (cx + s * 0.3, cy - s),
                      (cx + s * 0.3, cy + s), (cx - s * 0.3, cy + s * 0.4), (cx - s, cy + s * 0.4)],
                     fill=colour)
        draw.arc((cx, cy - s * 0.8, cx + s * 1.2, cy + s * 0.8), -50, 50, fill=colour, width=3)
    elif icon == "camera":
        draw.rounded_rectangle((cx - s * 1.2, cy - s * 0.7, cx + s * 1.2, cy + s * 0.9), radius=6,
                               fill=colour)
        draw.ellipse((cx - s * 0.5, cy - s * 0.4, cx + s * 0.5, cy + s * 0.6), fill=(70, 70, 80))
    elif icon == "box":
        draw.rectangle((cx - s, cy - s * 0.4, cx + s, cy + s), fill=colour)
        draw.polygon([(cx - s * 1.15, cy - s * 0.4), (cx + s * 1.15, cy - s * 0.4), (cx + s * 0.8, cy - s),
                      (cx - s * 0.8, cy - s)], fill=_lighter(colour, 0.3))
    elif icon == "book":
        draw.polygon([(cx - s * 1.2, cy - s * 0.8), (cx, cy - s * 0.5), (cx, cy + s * 0.9),
                      (cx - s * 1.2, cy + s * 0.6)], fill=colour)
        draw.polygon([(cx + s * 1.2, cy - s * 0.8), (cx, cy - s * 0.5), (cx, cy + s * 0.9),
                      (cx + s * 1.2, cy + s * 0.6)], fill=_lighter(colour, 0.3))


def _levels(draw, w, h, highlight):
    # The level buttons where their touch rectangles lie, in the panel's own space
    # (the panel stands centred at (950, 694)).
    left, bottom = 950 - w / 2, 694 - h / 2
    rects = [[(883, 720, 45, 48), (928, 739, 42, 29)], [(905, 667, 59, 47), (949, 702, 33, 25)],
             [(971, 634, 53, 44), (995, 682, 29, 39)]]
    colours = [(120, 200, 110), (250, 190, 60), (240, 110, 90)]
    _rounded(draw, (2, 2, w - 3, h - 3), fill=(255, 255, 255, 110), outline=(255, 255, 255, 200))
    for k, pair in enumerate(rects):
        for j, (x, y, rw, rh) in enumerate(pair):
            box = (x - left, h - (y - bottom) - rh, x - left + rw, h - (y - bottom))
            lit = highlight == k + 1
            fill = _lighter(colours[k], 0.35) if lit else colours[k]
            _rounded(draw, box, fill=fill, outline=(255, 255, 255) if lit else _darker(colours[k]),
                     width=4 if lit else 2, radius=8)
            if j == 0:
                fit_text(draw, str(k + 1), box, (255, 255, 255), stroke=(60, 60, 60))


DECORATION_ROLES = ("prop", "plant", "foreground", "light")


def draw_picture(item):
    w, h = item["size"]
    role = item["role"]
    seed = name_hash(item["name"]) + int(item.get("seed", 0))
    frame_no = int(item.get("index", 0))
    colour = _colour_for(item)
    label = item.get("label", "")
    chars = item.get("chars", "")
    dark = (50, 40, 40)

    if item.get("mirrored"):  # text would read backwards on screen
        label = chars = ""
    if role in ("background", "thumb"):
        return _scene(w, h, item.get("scene", "meadow"), seed)
    if role == "cover":
        img = _scene(w, h, "meadow", seed)
        d = ImageDraw.Draw(img)
        _rounded(d, (w * 0.12, h * 0.12, w * 0.88, h * 0.62), fill=(255, 250, 235, 230),
                 outline=(200, 120, 60), width=6)
        fit_text(d, chars, (w * 0.16, h * 0.15, w * 0.84, h * 0.45), (200, 40, 40), stroke=(255, 255, 255))
        fit_text(d, label, (w * 0.16, h * 0.47, w * 0.84, h * 0.59), (80, 60, 40))
        return img

    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    box = _body_box(item, w, h)
    x0, y0, x1, y1 = box
    bw, bh = x1 - x0, y1 - y0

    if role == "overlay":
        img.paste((0, 0, 0, 140), (0, 0, w, h))
    elif role == "shadow":
        d.ellipse(box, fill=(0, 0, 0, 90))
    elif role == "shade":
        _rounded(d, box, fill=(20, 20, 40, 150))
    elif role == "light":
        for k in range(12, 0, -1):
            r = min(w, h) / 2 * k / 12
            a = int(230 * (1 - k / 12) ** 0.7) + 20
            d.ellipse((w / 2 - r, h / 2 - r, w / 2 + r, h / 2 + r), fill=(255, 240, 140, a))
        d.polygon(_star_points(w / 2, h / 2, min(w, h) * 0.3, min(w, h) * 0.12), fill=(255, 255, 255, 240))
    elif role == "star":
        d.polygon(_star_points(w / 2, h / 2 + h * 0.04, min(w, h) * 0.48, min(w, h) * 0.2),
                  fill=colour, outline=_darker(colour), width=2)
    elif role in ("cloud", "rain"):
        c = colour if role == "cloud" else (255, 255, 255, 0)
        if role == "cloud":
            for k, (fx, fy, fr) in enumerate([(0.3, 0.6, 0.28), (0.55, 0.45, 0.34), (0.75, 0.62, 0.25),
                                              (0.5, 0.68, 0.3)]):
                r = min(bw, bh * 1.6) * fr
                cx, cy = x0 + bw * fx, y0 + bh * fy
                d.ellipse((cx - r, cy - r * 0.8, cx + r, cy + r * 0.8), fill=c)
        else:
            for k in range(24):
                rx = x0 + (name_hash(f"{item['name']}{k}") % max(1, int(bw)))
                ry = y0 + ((k * 37 + frame_no * 23) % max(1, int(bh)))
                d.line((rx, ry, rx - 6, ry + 22), fill=(120, 170, 240, 220), width=3)
    elif role == "effect":
        for k in range(14):
            hv = name_hash(f"{item['name']}:{k}")
            cx, cy = x0 + hv % max(1, int(bw)), y0 + (hv >> 16) % max(1, int(bh))
            r = 6 + (hv >> 32) % 14
            fill = [(255, 240, 120, 230), (255, 255, 255, 230), (255, 180, 220, 220)][k % 3]
            d.polygon(_star_points(cx, cy, r, r * 0.4, rot=frame_no * 17), fill=fill)
    elif role == "rays":
        cx, cy = w / 2, h / 2
        for k in range(16):
            a = math.radians(k * 22.5)
            b = math.radians(k * 22.5 + 8)
            r = min(w, h) / 2
            d.polygon([(cx, cy), (cx + r * math.cos(a), cy + r * math.sin(a)),
                       (cx + r * math.cos(b), cy + r * math.sin(b))], fill=(255, 240, 150, 120))
    elif role == "ring":
        for k in range(6):
            inset = k * 4
            d.ellipse((inset, inset, w - inset - 1, h - inset - 1), outline=(255, 230, 120, 60 + k * 30), width=4)
    elif role == "bubble":
        d.ellipse(box, fill=colour + (90,), outline=_lighter(colour, 0.3) + (230,), width=max(2, w // 30))
        d.ellipse((x0 + bw * 0.2, y0 + bh * 0.15, x0 + bw * 0.38, y0 + bh * 0.3), fill=(255, 255, 255, 200))
    elif role == "eyes":
        look = [-1, 0, 1, 0][frame_no % 4] if frame_no else 0
        _eyes(d, w / 2, h / 2, int(min(w / 4.2, h / 2.2)), look)
    elif role == "hands":
        r = bh * 0.6
        for cx in (x0 + r, x1 - r):
            d.ellipse((cx - r, y0 + bh / 2 - r, cx + r, y0 + bh / 2 + r), fill=colour,
                      outline=_darker(colour), width=2)
    elif role == "foreground":
        band = min(h * 0.22, 170) if h <= w * 1.5 else h * 0.3
        for k in range(int(w / 60) + 2):
            cx = k * 60 + (seed % 30)
            r = 45 + (name_hash(f"{item['name']}{k}") % 30)
            d.ellipse((cx - r, h - band - r * 0.4, cx + r, h - band + r * 1.4), fill=(70, 150, 70))
        d.rectangle((0, h - band, w, h), fill=(60, 135, 60))
        if h > w * 1.5:
            d.rectangle((w * 0.45, h * 0.2, w * 0.6, h - band), fill=(120, 82, 50))
            d.ellipse((w * 0.05, h * 0.02, w * 0.98, h * 0.45), fill=(80, 160, 80))
    elif role == "page":
        img.paste((252, 250, 244, 255), (0, 0, w, h))
        top = int(item.get("margin_top", 0))
        fit_text(d, label, (60, top + 40, w - 60, top + 120), (120, 80, 50))
        y = top + 170
        k = 0
        while y < h - 60:
            ln = w - 120 - (name_hash(f"{item['name']}{k}") % 260)
            d.rounded_rectangle((60, y, 60 + ln, y + 14), radius=7, fill=(210, 205, 195))
            y += 34 if k % 6 != 5 else 70
            k += 1
    elif role == "levels":
        _levels(d, w, h, item.get("highlight"))
    elif role == "frame":
        if item.get("overlay"):
            _rounded(d, (x0, y0, x1, y0 + bh * 0.18), fill=_lighter(colour, 0.3))
        else:
            _rounded(d, box, fill=(255, 250, 230, 90), outline=colour, width=max(4, w // 14))
    elif role == "tile":
        _rounded(d, box, fill=(255, 255, 255), outline=(255, 160, 40), width=12, radius=40)
    elif role == "tab":
        _rounded(d, (36, 4, w - 1, h - 5), fill=colour, outline=_darker(colour), width=4)
        hb = _body_box(item, w, h)
        _rounded(d, hb, fill=_darker(colour, 0.85), outline=_darker(colour), width=3, radius=10)
        for k in range(3):
            yy = hb[1] + (hb[3] - hb[1]) * (0.35 + 0.15 * k)
            d.line((hb[0] + 12, yy, hb[2] - 8, yy), fill=(255, 255, 255), width=3)
    elif role in ("card", "word", "cardface"):
        if not item.get("plain"):
            edge = (210, 70, 60) if role == "card" else _darker(colour, 0.75)
            _rounded(d, box, fill=colour + (255,), outline=edge, width=max(3, w // 28))
        text_box = (x0 + bw * 0.08, y0 + bh * 0.06, x1 - bw * 0.08,
                    y0 + bh * (0.74 if item.get("pinyin") else 0.92))
        ink = (200, 40, 40) if role == "card" else (30, 50, 110)
        if chars:
            fit_text(d, chars, text_box, ink, stroke=(255, 255, 255) if item.get("plain") else None)
        else:
            fit_text(d, label, text_box, ink, stroke=(255, 255, 255) if item.get("plain") else None)
        if item.get("pinyin"):
            fit_text(d, shown_word(item["pinyin"]), (x0 + bw * 0.1, y0 + bh * 0.76, x1 - bw * 0.1, y1 - bh * 0.04),
                     (110, 110, 110))
    elif role == "cardback":
        _rounded(d, box, fill=colour, outline=(255, 255, 255), width=max(4, w // 24))
        for k in range(5):
            cy = y0 + bh * (k + 0.5) / 5
            d.polygon(_star_points(x0 + bw / 2, cy, bw * 0.12, bw * 0.05), fill=_lighter(colour, 0.5))
    elif role == "silhouette":
        _rounded(d, box, fill=(110, 110, 120, 200))
        fit_text(d, "?", (x0, y0, x1, y1 - bh * 0.2), (230, 230, 230))
    elif role in ("strip", "title", "banner"):
        fill = colour
        _rounded(d, box, fill=fill, outline=_darker(fill, 0.75), width=max(2, h // 24), radius=int(bh * 0.35))
        if item.get("sentences"):
            draw_sentences(d, item["sentences"], (x0 + bw * 0.04, y0 + bh * 0.06, x1 - bw * 0.04, y1 - bh * 0.06))
        elif chars:
            fit_text(d, chars, (x0 + bw * 0.05, y0 + bh * 0.08, x1 - bw * 0.05, y0 + bh * 0.6),
                     (190, 40, 40))
            fit_text(d, label, (x0 + bw * 0.08, y0 + bh * 0.62, x1 - bw * 0.08, y1 - bh * 0.08), dark)
        else:
            fit_text(d, label, (x0 + bw * 0.06, y0 + bh * 0.12, x1 - bw * 0.06, y0 + bh * 0.58), dark)
            for k in range(2):
                yy = y0 + bh * (0.68 + 0.14 * k)
                d.line((x0 + bw * 0.08, yy, x1 - bw * (0.08 + 0.2 * k), yy), fill=_darker(fill, 0.8), width=3)
    elif role == "button":
        fill = _darker(colour, 0.85) if item.get("pressed") else colour
        _rounded(d, box, fill=fill, outline=(255, 255, 255), width=max(2, min(w, h) // 18))
        icon = item.get("icon")
        if icon and label and h >= 60 and w > h * 1.5:
            _icon(d, icon, (x0, y0, x0 + bh, y1), (255, 255, 255))
            fit_text(d, label, (x0 + bh, y0 + bh * 0.2, x1 - bw * 0.05, y1 - bh * 0.2), (255, 255, 255),
                     stroke=_darker(fill, 0.6))
        elif icon:
            _icon(d, icon, (x0, y0, x1, y1 - (bh * 0.22 if label else 0)), (255, 255, 255))
            if label:
                fit_text(d, label, (x0 + bw * 0.1, y1 - bh * 0.26, x1 - bw * 0.1, y1 - bh * 0.04),
                         (255, 255, 255), stroke=_darker(fill, 0.6))
        else:
            fit_text(d, label, _label_box(box, 0.2), (255, 255, 255), stroke=_darker(fill, 0.6))
    elif role in ("panel", "board"):
        _rounded(d, box, fill=colour, outline=_darker(colour, 0.7), width=max(3, min(w, h) // 20))
        if role == "board":
            for k in range(1, 3):
                yy = y0 + bh * k / 3
                d.line((x0 + bw * 0.08, yy, x1 - bw * 0.08, yy), fill=_darker(colour, 0.85), width=2)
        if chars:
            fit_text(d, chars, (x0, y0 + bh * 0.08, x1, y0 + bh * 0.42), (90, 60, 140))
        elif label:
            fit_text(d, label, _label_box(box, 0.3), dark)
    elif role == "plant":
        stems = max(1, bw // 40)
        for k in range(stems):
            sx = x0 + bw * (k + 0.5) / stems
            sway = ((frame_no + k) % 3 - 1) * bw * 0.06
            d.line((sx, y1, sx + sway, y0 + bh * 0.2), fill=(60, 140, 60), width=max(3, int(bw / stems * 0.18)))
            if item.get("colour"):
                r = min(bw / stems, bh) * 0.28 * (0.6 + 0.2 * (frame_no % 3))
                cx, cy = sx + sway, y0 + bh * 0.2
                d.ellipse((cx - r, cy - r, cx + r, cy + r), fill=colour)
                d.ellipse((cx - r * 0.4, cy - r * 0.4, cx + r * 0.4, cy + r * 0.4), fill=(255, 220, 80))
    else:
        # Characters, monsters, ladybugs, the lion, props, icons and stickers: a rounded
        # body in the role's colour with its name on it; living things get eyes.
        fill = colour
        bob = (frame_no % 3) * max(1, bh // 40) if frame_no else 0
        bb = (x0, y0 + bob, x1, y1)
        if role in ("ladybug",):
            d.ellipse(bb, fill=fill, outline=_darker(fill), width=3)
            opened = [0, 0, 0.25, 0.5, 0.6, 0.5, 0.6][min(frame_no, 6)]
            d.line((x0 + bw / 2, y0 + bh * 0.2, x0 + bw / 2, y1), fill=_darker(fill, 0.4), width=3)
            for sx, sy in ((0.3, 0.45), (0.7, 0.45), (0.35, 0.72), (0.65, 0.72)):
                r = bw * 0.07
                d.ellipse((x0 + bw * sx - r, y0 + bh * sy - r, x0 + bw * sx + r, y0 + bh * sy + r),
                          fill=(40, 30, 30))
            if opened:
                d.ellipse((x0 - bw * opened * 0.2, y0 + bh * 0.3, x0 + bw * 0.3, y1 - bh * 0.1),
                          fill=(230, 240, 255, 170))
                d.ellipse((x1 - bw * 0.3, y0 + bh * 0.3, x1 + bw * opened * 0.2, y1 - bh * 0.1),
                          fill=(230, 240, 255, 170))
            _eyes(d, x0 + bw / 2, y0 + bh * 0.16, int(bw * 0.06))
        else:
            shape_round = role in ("mascot", "monster", "character")
            if shape_round:
                d.ellipse(bb, fill=fill, outline=_darker(fill), width=max(2, min(w, h) // 40))
            else:
                _rounded(d, bb, fill=fill, outline=_darker(fill), width=max(2, min(w, h) // 40))
            if role == "mascot":
                mane = _darker(fill, 0.85)
                d.ellipse((x0 + bw * 0.18, y0 + bh * 0.08, x1 - bw * 0.18, y0 + bh * 0.5), fill=mane)
                d.ellipse((x0 + bw * 0.27, y0 + bh * 0.14, x1 - bw * 0.27, y0 + bh * 0.44), fill=_lighter(fill, 0.2))
            if role in ("mascot", "monster", "character") and min(bw, bh) >= 40:
                look = [0, -1, 1, 0, 1, -1, 0][frame_no % 7] if frame_no else 0
                ey = y0 + bh * (0.27 if role == "mascot" else 0.3) + bob
                _eyes(d, x0 + bw / 2, ey, int(min(bw, bh) * 0.07), look)
                mouth = (frame_no % 2) * bh * 0.04
                d.arc((x0 + bw * 0.4, ey + bh * 0.04, x1 - bw * 0.4, ey + bh * 0.12 + mouth), 10, 170,
                      fill=(60, 30, 30), width=max(2, int(bw * 0.02)))
        if role in DECORATION_ROLES and any(c.isalpha() for c in label):
            label = ""  # placeholder names are clutter on scenery; a sign like "?" stays
        text = chars or label
        if text and min(bw, bh) >= 24:
            lb = _label_box(bb, 0.56 if role in ("mascot", "monster", "character", "ladybug") else 0.15)
            fit_text(d, text, lb, (255, 255, 255), stroke=_darker(fill, 0.55), max_size=int(bh * 0.3))
        if frame_no and role in ("mascot", "monster", "character") and min(bw, bh) >= 60 \
                and not item.get("mirrored"):
            fit_text(d, str(frame_no), (x1 - bw * 0.22, y0 + bh * 0.02, x1 - bw * 0.02, y0 + bh * 0.16),
                     (255, 255, 255), stroke=(80, 80, 80))
    return img


PINYIN_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
PINYIN_SCALE = 0.42  # pinyin type against the characters' size


def _sentence_rows(units, rows):
    """Splits the units into rows of about equal length, breaking after a punctuation
    mark where one is near."""
    out, start = [], 0
    for r in range(rows, 1, -1):
        left = len(units) - start
        if left <= 1:
            break
        goal = start + max(1, round(left / r))
        cuts = [c for c in range(goal - 3, goal + 4)
                if start < c < len(units) and not HAN.search(units[c - 1][0][-1])]
        cut = min(cuts, key=lambda c: abs(c - goal)) if cuts else goal
        out.append(units[start:cut])
        start = cut
    out.append(units[start:])
    return [row for row in out if row]


def _unit_width(draw, text, syl, size, han, pin):
    """Width of the character's column (its pinyin above it) and of the marks after it."""
    cw = draw.textlength(text[:1], font=han)
    pw = draw.textlength(syl, font=pin) + size * 0.22 if syl else 0
    return max(cw, pw), draw.textlength(text[1:], font=han) if len(text) > 1 else 0


def _layout_sentence(draw, rows, size):
    """Column widths of every row at a character size, and the width of the widest row."""
    han, pin = _font(CJK_FONT, size), _font(PINYIN_FONT, max(6, int(size * PINYIN_SCALE)))
    widths = [[_unit_width(draw, text, syl, size, han, pin) for text, syl in row] for row in rows]
    return widths, max(sum(a + b for a, b in cols) for cols in widths), han, pin


def draw_sentences(draw, sentences, box):
    """Draws the sentences in box with each syllable's pinyin in small type above
    its character; rows break where the words allow, at the largest size that fits."""
    units = []
    for s in sentences:
        units.extend(sentence_units("strip", s["text"], s["pinyin"]))
    x0, y0, x1, y1 = box
    bw, bh = x1 - x0, y1 - y0
    best = None
    for n in range(1, 5):
        rows = _sentence_rows(units, n)
        line = 1 + PINYIN_SCALE + 0.18
        size = int(bh / (len(rows) * line))
        while size >= 8:
            widths, widest, han, pin = _layout_sentence(draw, rows, size)
            if widest <= bw:
                break
            size -= 1
        if size >= 8 and (best is None or size > best[0]):
            best = (size, rows, widths, han, pin)
    if best is None:
        return
    size, rows, widths, han, pin = best
    line_h = size * (1 + PINYIN_SCALE + 0.18)
    top = y0 + (bh - line_h * len(rows)) / 2
    ink, soft = (60, 40, 30), (120, 90, 70)
    for r, (row, cols) in enumerate(zip(rows, widths)):
        x = x0 + (bw - sum(a + b for a, b in cols)) / 2
        y = top + r * line_h
        for (text, syl), (col, marks) in zip(row, cols):
            base = y + size * (PINYIN_SCALE + 0.12 + 0.88)  # the characters' baseline
            if syl:
                draw.text((x + col / 2, y + size * PINYIN_SCALE), syl, font=pin, fill=soft, anchor="ms")
            draw.text((x + col / 2, base), text[:1], font=han, fill=ink, anchor="ms")
            if marks:
                draw.text((x + col, base), text[1:], font=han, fill=ink, anchor="ls")
            x += col + marks


def make_picture(item, out_dir):
    path = os.path.join(out_dir, item["name"])
    save_image(draw_picture(item), path)
    return {"name": item["name"], "kind": "picture", "format": _ext(item["name"]), "size": item["size"],
            "role": item["role"], "group": item["group"]}


def _ext(name):
    e = os.path.splitext(name)[1].lower().lstrip(".")
    return "jpeg" if e in ("jpg", "jpeg") else e


# ---------------------------------------------------------------- atlases

def pack_shelves(sizes, max_side=MAX_SHEET, pad=SHEET_PAD):
    """Shelf packing: returns (sheet width, sheet height, [(x, y)] in input order).
    The sheet stays within max_side when the frames allow; otherwise it grows in height."""
    order = sorted(range(len(sizes)), key=lambda i: (-sizes[i][1], -sizes[i][0]))
    widest = max(w for w, _ in sizes) + 2 * pad

    def place(width):
        pos = [None] * len(sizes)
        x = y = pad
        shelf = 0
        for i in order:
            w, h = sizes[i]
            if x + w + pad > width:
                x, y, shelf = pad, y + shelf + pad, 0
            pos[i] = (x, y)
            x += w + pad
            shelf = max(shelf, h)
        used = max(p[0] + sizes[i][0] for i, p in enumerate(pos)) + pad
        return used, y + shelf + pad, pos

    # The smallest sheet over a range of widths: texture memory is what a page pays.
    best = None
    for width in sorted({*range(widest, max(widest, max_side) + 1, 32), max(widest, max_side)}):
        w, h, pos = place(width)
        fits = h <= max_side
        key = (not fits, w * h if fits else h)
        if best is None or key < best[0]:
            best = (key, w, h, pos)
    return best[1], best[2], best[3]


def plist_bytes(root):
    # plistlib writes reals exactly, as Python's repr does.
    return plistlib.dumps(root, fmt=plistlib.FMT_XML, sort_keys=False)


def make_atlas(atlas, out_dir):
    frames = atlas["frames"]
    sizes = [tuple(f["size"]) for f in frames]
    width, height, pos = pack_shelves(sizes)
    sheet = Image.new("RGBA", (width, height), (0, 0, 0, 0))
    entries = {}
    for f, (x, y) in zip(frames, pos):
        sheet.paste(draw_picture(f), (x, y))
        w, h = f["size"]
        entries[f["name"]] = {
            "frame": f"{{{{{x},{y}}},{{{w},{h}}}}}",
            "offset": "{0,0}",
            "rotated": False,
            "sourceColorRect": f"{{{{0,0}},{{{w},{h}}}}}",
            "sourceSize": f"{{{w},{h}}}",
        }
    sheet_name = os.path.basename(atlas["sheet"])
    root = {"frames": entries,
            "metadata": {"format": 2, "realTextureFileName": sheet_name, "size": f"{{{width},{height}}}",
                         "textureFileName": sheet_name}}
    # The sheet first: an atlas file never names a sheet that is not there.
    save_image(sheet, os.path.join(out_dir, atlas["sheet"]))
    atomic_write_bytes(os.path.join(out_dir, atlas["name"]), plist_bytes(root))
    if height > MAX_SHEET:
        log(f"note: {atlas['name']} needs a {width}x{height} sheet (over {MAX_SHEET})")
    return {"name": atlas["name"], "kind": "atlas", "sheet": atlas["sheet"], "sheet_size": [width, height],
            "group": atlas["group"],
            "frames": [{"name": f["name"], "size": f["size"], "role": f["role"]} for f in frames]}


# ---------------------------------------------------------------- particles

GL_ONE, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA = 1, 770, 771

EMITTER_PRESETS = {
    # a short burst of golden stars round a star of the row
    "glitter": dict(maxParticles=40, duration=0.6, particleLifespan=0.8, particleLifespanVariance=0.3,
                    startParticleSize=26, startParticleSizeVariance=8, finishParticleSize=4,
                    finishParticleSizeVariance=2, start=(1.0, 0.86, 0.3, 1.0), startVar=(0.0, 0.1, 0.2, 0.0),
                    finish=(1.0, 1.0, 1.0, 0.0), finishVar=(0, 0, 0, 0), angle=90, angleVariance=180,
                    speed=120, speedVariance=40, gravityx=0, gravityy=-100, radialAcceleration=0,
                    radialAccelVariance=0, tangentialAcceleration=0, tangentialAccelVariance=0,
                    sourcePositionVariancex=10, sourcePositionVariancey=10, emitterType=0,
                    maxRadius=0, maxRadiusVariance=0, minRadius=0, rotatePerSecond=0,
                    rotatePerSecondVariance=0, blendFuncSource=GL_SRC_ALPHA, blendFuncDestination=GL_ONE),
    # sparkles circling the right answer (radius mode)
    "hint": dict(maxParticles=30, duration=0.5, particleLifespan=0.7, particleLifespanVariance=0.2,
                 startParticleSize=22, startParticleSizeVariance=6, finishParticleSize=2,
                 finishParticleSizeVariance=1, start=(0.6, 0.95, 1.0, 1.0), startVar=(0.2, 0.05, 0.0, 0.0),
                 finish=(1.0, 1.0, 1.0, 0.0), finishVar=(0, 0, 0, 0), angle=0, angleVariance=360,
                 speed=0, speedVariance=0, gravityx=0, gravityy=0, radialAcceleration=0,
                 radialAccelVariance=0, tangentialAcceleration=0, tangentialAccelVariance=0,
                 sourcePositionVariancex=0, sourcePositionVariancey=0, emitterType=1,
                 maxRadius=70, maxRadiusVariance=10, minRadius=10, rotatePerSecond=240,
                 rotatePerSecondVariance=60, blendFuncSource=GL_SRC_ALPHA, blendFuncDestination=GL_ONE),
    # hearts rising from the kiss
    "hearts": dict(maxParticles=25, duration=0.8, particleLifespan=1.2, particleLifespanVariance=0.3,
                   startParticleSize=34, startParticleSizeVariance=10, finishParticleSize=16,
                   finishParticleSizeVariance=6, start=(1.0, 0.45, 0.65, 1.0), startVar=(0.0, 0.15, 0.1, 0.0),
                   finish=(1.0, 0.7, 0.8, 0.0), finishVar=(0, 0, 0, 0), angle=90, angleVariance=40,
                   speed=150, speedVariance=40, gravityx=0, gravityy=40, radialAcceleration=0,
                   radialAccelVariance=0, tangentialAcceleration=0, tangentialAccelVariance=20,
                   sourcePositionVariancex=40, sourcePositionVariancey=10, emitterType=0,
                   maxRadius=0, maxRadiusVariance=0, minRadius=0, rotatePerSecond=0,
                   rotatePerSecondVariance=0, blendFuncSource=GL_SRC_ALPHA,
                   blendFuncDestination=GL_ONE_MINUS_SRC_ALPHA),
    # a puff that bursts outwards and slows down
    "splash": dict(maxParticles=40, duration=0.4, particleLifespan=0.9, particleLifespanVariance=0.2,
                   startParticleSize=40, startParticleSizeVariance=12, finishParticleSize=80,
                   finishParticleSizeVariance=20, start=(1.0, 1.0, 1.0, 0.9), startVar=(0.0, 0.0, 0.0, 0.1),
                   finish=(0.8, 0.6, 1.0, 0.0), finishVar=(0.1, 0.1, 0.0, 0.0), angle=90, angleVariance=180,
                   speed=200, speedVariance=60, gravityx=0, gravityy=0, radialAcceleration=-150,
                   radialAccelVariance=30, tangentialAcceleration=0, tangentialAccelVariance=0,
                   sourcePositionVariancex=20, sourcePositionVariancey=20, emitterType=0,
                   maxRadius=0, maxRadiusVariance=0, minRadius=0, rotatePerSecond=0,
                   rotatePerSecondVariance=0, blendFuncSource=GL_SRC_ALPHA,
                   blendFuncDestination=GL_ONE_MINUS_SRC_ALPHA),
}


def particle_keys(emitter, texture, overrides):
    p = dict(EMITTER_PRESETS[emitter])
    p.update(overrides)
    keys = {}
    for part, prefix in (("start", "startColor"), ("finish", "finishColor")):
        value, var = p.pop(part), p.pop(part + "Var")
        for ch, v, dv in zip(("Red", "Green", "Blue", "Alpha"), value, var):
            keys[f"{prefix}{ch}"] = float(v)
            keys[f"{prefix}Variance{ch}"] = float(dv)
    keys.update({k: (float(v) if not k.startswith(("maxParticles", "emitterType", "blendFunc")) else int(v))
                 for k, v in p.items()})
    keys["radialAccelerationVariance"] = keys["radialAccelVariance"]
    keys["tangentialAccelerationVariance"] = keys["tangentialAccelVariance"]
    keys["minRadiusVariance"] = 0.0
    keys["emissionRate"] = round(keys["maxParticles"] / max(keys["particleLifespan"], 0.01), 3)
    keys["sourcePositionx"] = 0.0
    keys["sourcePositiony"] = 0.0
    keys["rotationStart"] = 0.0
    keys["rotationStartVariance"] = 180.0
    keys["rotationEnd"] = 0.0
    keys["rotationEndVariance"] = 180.0
    keys["configName"] = emitter
    keys["textureFileName"] = texture
    return dict(sorted(keys.items()))


def particle_texture(shape, size=64):
    img = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    c = size / 2
    if shape == "star":
        d.polygon(_star_points(c, c, size * 0.48, size * 0.2), fill=(255, 255, 255, 255))
    elif shape == "heart":
        r = size * 0.24
        d.ellipse((c - 2 * r, c - 1.6 * r, c, c + 0.4 * r), fill=(255, 255, 255, 255))
        d.ellipse((c, c - 1.6 * r, c + 2 * r, c + 0.4 * r), fill=(255, 255, 255, 255))
        d.polygon([(c - 1.95 * r, c - 0.3 * r), (c + 1.95 * r, c - 0.3 * r), (c, c + 1.9 * r)],
                  fill=(255, 255, 255, 255))
    else:
        for k in range(16, 0, -1):
            r = size / 2 * k / 16
            a = int(255 * (1 - k / 16) ** (1.4 if shape == "dot" else 0.6))
            d.ellipse((c - r, c - r, c + r, c + r), fill=(255, 255, 255, a))
    return img.filter(ImageFilter.GaussianBlur(0.8))


def make_particle(item, out_dir):
    save_image(particle_texture(item.get("shape", "dot")), os.path.join(out_dir, item["texture"]))
    keys = particle_keys(item["emitter"], os.path.basename(item["texture"]), item.get("params", {}))
    atomic_write_bytes(os.path.join(out_dir, item["name"]), plist_bytes(keys))
    return [{"name": item["name"], "kind": "particle", "emitter": item["emitter"], "texture": item["texture"],
             "group": item["group"]},
            {"name": item["texture"], "kind": "picture", "format": "png", "size": [64, 64], "role": "particle",
             "group": item["group"]}]


# ---------------------------------------------------------------- sounds

PENTATONIC = [0, 2, 4, 7, 9]


def _env(n, attack=0.01, release=0.05):
    e = np.ones(n)
    a, r = min(n, int(attack * SAMPLE_RATE)), min(n, int(release * SAMPLE_RATE))
    if a:
        e[:a] = np.linspace(0, 1, a)
    if r:
        e[n - r:] *= np.linspace(1, 0, r)
    return e


def _tone(freqs, dur, harmonics=(1.0,), phase=0.0):
    """A tone following freqs (a number or an array of per-sample Hz) with harmonics."""
    n = max(1, int(dur * SAMPLE_RATE))
    f = np.full(n, float(freqs)) if np.isscalar(freqs) else np.interp(
        np.linspace(0, 1, n), np.linspace(0, 1, len(freqs)), freqs)
    ph = 2 * np.pi * np.cumsum(f) / SAMPLE_RATE + phase
    out = np.zeros(n)
    for k, amp in enumerate(harmonics, start=1):
        out += amp * np.sin(k * ph)
    return out / max(1e-9, sum(abs(a) for a in harmonics))


def synth_effect(name, dur):
    h = name_hash(name)
    n = int(dur * SAMPLE_RATE)
    base = 320 + h % 880
    kind = (h >> 12) % 5
    t = np.linspace(0, 1, n)
    if kind == 0:  # chirp up
        sig = _tone(base * (1 + t), dur, (1, 0.3))
    elif kind == 1:  # chirp down
        sig = _tone(base * (1.8 - 0.9 * t), dur, (1, 0.3))
    elif kind == 2:  # two blips
        half = n // 2
        sig = np.concatenate([_tone(base, half / SAMPLE_RATE, (1, 0.4)) * _env(half, 0.005, 0.03),
                              _tone(base * 1.5, (n - half) / SAMPLE_RATE, (1, 0.4)) * _env(n - half, 0.005, 0.03)])
    elif kind == 3:  # trill
        sig = _tone(base * (1 + 0.12 * np.sign(np.sin(2 * np.pi * 14 * t * dur))), dur, (1, 0.2))
    else:  # boing
        sig = _tone(base * (1 + 0.25 * np.sin(2 * np.pi * 7 * t * dur) * (1 - t)), dur, (1, 0.5, 0.2))
    decay = np.exp(-t * (2.5 + (h >> 20) % 3))
    return 0.55 * sig[:n] * decay * _env(n, 0.005, 0.04)


def synth_music(name, dur):
    h = name_hash(name)
    bpm = 96 + h % 30
    beat = 60.0 / bpm
    bars = max(4, int(round(dur / (4 * beat))))
    root = 220 * 2 ** (((h >> 8) % 7) / 12)
    steps = []
    degree = 0
    for k in range(bars * 4):
        hv = name_hash(f"{name}:{k}")
        degree = max(0, min(9, degree + [-2, -1, 0, 1, 1, 2][hv % 6]))
        if k == bars * 4 - 1:
            degree = 0  # end where it starts, so the loop joins
        steps.append(degree)
    n_beat = int(beat * SAMPLE_RATE)
    out = np.zeros(n_beat * len(steps))
    for k, deg in enumerate(steps):
        octave, idx = divmod(deg, 5)
        f = root * 2 ** ((PENTATONIC[idx] + 12 * octave) / 12)
        note = _tone(f, beat, (1, 0.25, 0.1)) * _env(n_beat, 0.01, beat * 0.5) * 0.35
        bass_deg = [0, 3, 4, 0][(k // 4) % 4]
        bass = _tone(root / 2 * 2 ** (PENTATONIC[bass_deg] / 12), beat, (1, 0.5)) * _env(n_beat, 0.02, 0.1) * 0.22
        out[k * n_beat:(k + 1) * n_beat] += note + (bass if k % 2 == 0 else 0)
    edge = int(0.004 * SAMPLE_RATE)
    out[:edge] *= np.linspace(0, 1, edge)
    out[-edge:] *= np.linspace(1, 0, edge)
    return out


def _fit(sig, dur):
    n = int(dur * SAMPLE_RATE)
    if len(sig) >= n:
        return sig[:n]
    return np.concatenate([sig, np.zeros(n - len(sig))])


def synth(item):
    kind, dur, name = item["kind"], item["duration"], item["name"]
    if kind in SPEECH_KINDS:
        sig = speak_clip(item)
    elif kind == "effect":
        sig = synth_effect(name, dur)
    else:
        sig = synth_music(name, dur)
    return (np.clip(sig, -1, 1) * 32000).astype("<i2").tobytes()


def copy_font(item, out_dir):
    """A font the labels need, copied from the system with its licence text."""
    for src, name in ((item["from"], item["name"]), (item["licence_from"], item["licence"])):
        with open(src, "rb") as fh:
            data = fh.read()
        path = os.path.join(out_dir, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        atomic_write_bytes(path, data)
    return {"name": item["name"], "kind": "font", "licence": item["licence"]}


def make_sound(item, out_dir):
    path = os.path.join(out_dir, item["name"])
    pcm = synth(item)
    fmt = _ext(item["name"])
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    fd, tmp = tempfile.mkstemp(dir=os.path.dirname(path) or ".", prefix=".tmp-", suffix="." + fmt)
    os.close(fd)
    try:
        if fmt == "wav":
            with wave.open(tmp, "wb") as w:
                w.setnchannels(1)
                w.setsampwidth(2)
                w.setframerate(SAMPLE_RATE)
                w.writeframes(pcm)
        elif fmt == "mp3":
            cmd = ["lame", "--quiet", "-r", "-s", str(SAMPLE_RATE / 1000), "--bitwidth", "16", "--signed",
                   "--little-endian", "-m", "m", "-b", str(MP3_KBPS), "--resample", str(SAMPLE_RATE / 1000),
                   "-q", "7", "-", tmp]
            _run(cmd, pcm, item["name"])
        else:
            cmd = ["sox", "-t", "raw", "-r", str(SAMPLE_RATE), "-e", "signed", "-b", "16", "-c", "1", "-",
                   "-t", "ogg", "-C", "0", tmp]
            _run(cmd, pcm, item["name"])
        os.replace(tmp, path)
    finally:
        if os.path.exists(tmp):
            os.unlink(tmp)
    entry = {"name": item["name"], "kind": "sound", "format": fmt, "sound_kind": item["kind"],
             "duration": round(len(pcm) / 2 / SAMPLE_RATE, 3), "group": item["group"]}
    if item["kind"] in SPEECH_KINDS:
        entry["slot"] = item["duration"]
        entry["text"] = _spoken_text(item)
    if item.get("word"):
        entry["word"] = item["word"]
    return entry


def _run(cmd, stdin, what):
    try:
        res = subprocess.run(cmd, input=stdin, capture_output=True)
    except FileNotFoundError:
        raise RuntimeError(f"{what}: {cmd[0]} is not installed") from None
    if res.returncode != 0:
        raise RuntimeError(f"{what}: {cmd[0]} failed: {res.stderr.decode(errors='replace').strip()}")


# ---------------------------------------------------------------- speech

# Voices, narration and the lion speak Mandarin through espeak-ng. Its plain "cmn"
# voice reads the pinyin its dictionary yields as English words; the pinyin variant
# of the same Mandarin voice reads the characters as Mandarin.
ESPEAK_VOICE = "cmn-latn-pinyin"
SPEECH_KINDS = {"voice", "narration"}
VOICE_SLOT = 2.0  # a spoken word or a lion's line stays under this
SLOT_MARGIN = 0.12  # room for the padding the encoders add at both ends
# Who speaks: (espeak variant, pitch 0..99, words per minute at the start).
# A clip that would overrun its slot is spoken faster, up to FASTEST times.
SPEAKERS = {
    "word": ("+f2", 62, 125),
    "lion": ("+m3", 42, 150),
    "narrator": ("+f3", 55, 140),
}
FASTEST = 1.45
HAN = re.compile(r"[\u3400-\u9fff]")


class SlotError(Exception):
    """A clip that cannot be said within its slot: the manifest must say less."""


def _spoken_text(item):
    return item.get("text") or item.get("word") or ""


TONE_MARKS = {c: (base, tone) for base, marks in (("a", "āáǎà"), ("e", "ēéěè"), ("i", "īíǐì"),
                                                 ("o", "ōóǒò"), ("u", "ūúǔù"), ("v", "ǖǘǚǜ"))
              for tone, c in enumerate(marks, start=1)}
SPOKEN_MARKS = {"，": ",", "、": ",", "：": ",", "；": ",", "。": ".", "！": "!", "？": "?"}


def _numbered(syllable):
    """"hǎo" -> "hao3"; a syllable without a mark is neutral: "zi" -> "zi5"."""
    tone, out = 5, []
    for c in syllable.lower():
        base, t = TONE_MARKS.get(c, ("v" if c == "ü" else c, None))
        tone = t or tone
        out.append(base)
    return "".join(out) + str(tone)


def _speech_input(item):
    """What espeak-ng reads: the hand-written pinyin where the manifest has it with tone
    marks (it settles the readings of characters with more than one), else the text."""
    text, pinyin = _spoken_text(item), item.get("pinyin")
    if not isinstance(pinyin, str) or not any(c in TONE_MARKS for c in pinyin):
        return text
    words = []  # check_speech has matched the syllables to the characters
    for chars, syllable in sentence_units(item["name"], text, pinyin):
        marks = "".join(SPOKEN_MARKS.get(c, "") for c in chars[1:])
        words.append((_numbered(syllable) if syllable else "") + marks)
    return " ".join(w for w in words if w)


def _speaker(item):
    if item.get("speaker"):
        return item["speaker"]
    if item["kind"] == "narration":
        return "narrator"
    return "word" if item.get("word") and not item.get("text") else "lion"


def speak(text, speaker, rate):
    """The text said by espeak-ng, as float samples at SAMPLE_RATE, silence trimmed."""
    variant, pitch, _ = SPEAKERS[speaker]
    with tempfile.TemporaryDirectory(prefix="speak-") as tmp:
        wav_path = os.path.join(tmp, "say.wav")
        # The text goes on stdin, never through a shell or as an option.
        cmd = ["espeak-ng", "-v", ESPEAK_VOICE + variant, "-p", str(pitch), "-s", str(int(rate)),
               "-w", wav_path, "--stdin"]
        try:
            res = subprocess.run(cmd, input=text.encode("utf-8"), capture_output=True)
        except FileNotFoundError:
            raise RuntimeError("espeak-ng is not installed (scripts/packages.txt)") from None
        if res.returncode != 0 or not os.path.exists(wav_path):
            raise RuntimeError(f"espeak-ng failed: {res.stderr.decode(errors='replace').strip()}")
        with wave.open(wav_path, "rb") as w:
            if w.getsampwidth() != 2 or w.getnchannels() != 1:
                raise RuntimeError("espeak-ng gave an unexpected sample format")
            rate_hz = w.getframerate()
            sig = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.float64) / 32768
    if rate_hz != SAMPLE_RATE:
        n = max(1, int(len(sig) * SAMPLE_RATE / rate_hz))
        sig = np.interp(np.linspace(0, len(sig) - 1, n), np.arange(len(sig)), sig)
    return _trim_silence(sig)


def _trim_silence(sig, lead=0.03, tail=0.08):
    loud = np.nonzero(np.abs(sig) > 0.02)[0]
    if not len(loud):
        return sig[:1]
    first = max(0, loud[0] - int(lead * SAMPLE_RATE))
    last = min(len(sig), loud[-1] + int(tail * SAMPLE_RATE))
    out = sig[first:last].copy()
    edge = min(len(out) // 2, int(0.01 * SAMPLE_RATE))
    if edge:
        out[:edge] *= np.linspace(0, 1, edge)
        out[-edge:] *= np.linspace(1, 0, edge)
    return out


def speak_clip(item):
    """The clip's text, spoken fast enough to end inside its slot (item["duration"])."""
    text, speaker = _spoken_text(item), _speaker(item)
    said = _speech_input(item)
    slot = item["duration"]
    base = SPEAKERS[speaker][2]
    rate, sig = base, None
    while rate <= base * FASTEST + 1e-6:
        sig = speak(said, speaker, rate)
        if len(sig) / SAMPLE_RATE <= slot - SLOT_MARGIN:
            peak = max(1e-6, float(np.max(np.abs(sig))))
            return sig * (0.85 / peak)
        rate *= 1.1
    raise SlotError(f"{item['file']}: sound {item['name']!r} says {text!r} in {len(sig) / SAMPLE_RATE:.2f} s "
                    f"even spoken fast; its slot is {slot - SLOT_MARGIN:.2f} s: say less")


def check_speech(where, item):
    """A voice or narration clip has its words in the manifest and a slot it can fit."""
    if not isinstance(_spoken_text(item), str) or not HAN.search(_spoken_text(item)):
        raise ManifestError(f"{where} {item['name']!r}: a {item['kind']} clip needs a \"text\" "
                            "(or a \"word\") in Chinese characters")
    if item["kind"] == "voice" and item["duration"] > VOICE_SLOT:
        raise ManifestError(f"{where} {item['name']!r}: a voice clip stays under {VOICE_SLOT:g} s, "
                            f"its duration is {item['duration']:g} s")
    if item.get("speaker") is not None and item["speaker"] not in SPEAKERS:
        raise ManifestError(f"{where} {item['name']!r}: speaker must be one of {sorted(SPEAKERS)}")
    pinyin = item.get("pinyin")
    if item.get("word") and not item.get("text"):
        word_syllables(where + f" {item['name']!r}", item["word"], pinyin)
    elif item.get("strip") or (isinstance(pinyin, str) and any(c in TONE_MARKS for c in pinyin)):
        sentence_units(where + f" {item['name']!r}", item.get("text", ""), pinyin)


def sentence_units(where, text, pinyin):
    """Pairs each character of the sentence with its pinyin syllable; a punctuation
    mark joins the character before it and has no syllable."""
    syllables = pinyin.split() if isinstance(pinyin, str) else None
    chars = HAN.findall(text)
    if syllables is None or len(syllables) != len(chars):
        raise ManifestError(f"{where}: \"pinyin\" needs one syllable per character "
                            f"({len(chars)}), got {len(syllables or [])}")
    units, k = [], 0
    for c in text:
        if HAN.match(c):
            units.append([c, syllables[k]])
            k += 1
        elif not c.isspace():
            if units:
                units[-1][0] += c
            else:
                units.append([c, ""])
    return units


def word_syllables(where, chars, pinyin):
    """A word's pinyin as the manifest writes it: one syllable per character, apart, each
    with its tone mark ("hǎi guī"); a neutral syllable goes unmarked ("tù zi"), but no
    word is all neutral, so a word without a mark lacks its tones."""
    if not isinstance(chars, str) or not HAN.search(chars):
        raise ManifestError(f"{where}: \"pinyin\" reads the word's Chinese characters; "
                            "give them (\"chars\" of a picture, \"word\" of a voice)")
    if not isinstance(pinyin, str) or not any(c in TONE_MARKS for c in pinyin):
        raise ManifestError(f"{where}: the word {chars!r} needs its \"pinyin\" with tone marks, "
                            f"got {pinyin!r}")
    syllables = pinyin.split()
    if len(syllables) != len(HAN.findall(chars)):
        raise ManifestError(f"{where}: \"pinyin\" of {chars!r} needs one syllable per character "
                            f"({len(HAN.findall(chars))}), got {len(syllables)}")
    for syl in syllables:
        if sum(c in TONE_MARKS for c in syl) > 1:
            raise ManifestError(f"{where}: the syllable {syl!r} of {chars!r} has more than one tone mark")
    return syllables


def shown_word(pinyin):
    """A word's pinyin as a card shows it: its syllables written together ("hǎiguī"),
    with an apostrophe where a syllable starting with a, o or e would run into the one
    before it ("xī ān" -> "xī'ān")."""
    out = ""
    for syl in pinyin.split():
        first = TONE_MARKS.get(syl[0].lower(), (syl[0].lower(), None))[0]
        out += ("'" if out and first in "aoe" else "") + syl
    return out


def attach_sentences(pictures, atlases, sounds):
    """Every sentence strip carries the sentences of the clips that name it, in order."""
    by_strip = {}
    for s in sounds:
        if s["kind"] == "narration" and s.get("strip"):
            by_strip.setdefault(s["strip"], []).append({"text": s["text"], "pinyin": s["pinyin"]})
    strips = [p for p in pictures if p["role"] == "strip"]
    strips += [f for a in atlases for f in a["frames"] if f["role"] == "strip"]
    named = {p["name"] for p in strips}
    for name in sorted(set(by_strip) - named):
        clip = next(s for s in sounds if s.get("strip") == name)
        raise ManifestError(f"{clip['file']}: sound {clip['name']!r} names the strip {name!r}, "
                            "which is no strip picture of the pack")
    for p in strips:
        if p["name"] in by_strip:
            p["sentences"] = by_strip[p["name"]]


# ---------------------------------------------------------------- driver

def _source_digest():
    with open(os.path.abspath(__file__), "rb") as fh:
        return hashlib.sha1(fh.read()).hexdigest()


def build_tasks(manifest):
    tasks = []
    for a in manifest["atlases"]:
        tasks.append(("atlas", a, [a["name"], a["sheet"]], 3 + len(a["frames"]) / 20))
    for p in manifest["pictures"]:
        w, h = p["size"]
        tasks.append(("picture", p, [p["name"]], w * h / 400000))
    for p in manifest["particles"]:
        tasks.append(("particle", p, [p["name"], p["texture"]], 0.1))
    for s in manifest["sounds"]:
        tasks.append(("sound", s, [s["name"]], s["duration"] / 4 + 0.1))
    for f in manifest.get("fonts", []):
        # The installed file's size and time make an updated font a changed input.
        stamp = [[os.path.getsize(p), int(os.path.getmtime(p))] for p in (f["from"], f["licence_from"])]
        tasks.append(("font", {**f, "installed": stamp}, [f["name"], f["licence"]], 0.05))
    tasks.sort(key=lambda t: -t[3])  # long jobs first keeps the workers busy to the end
    return tasks


def task_key(task, digest):
    kind, item, outputs, _ = task
    blob = json.dumps([digest, kind, item], sort_keys=True, ensure_ascii=False)
    return hashlib.sha1(blob.encode("utf-8")).hexdigest()


def _run_task(args):
    kind, item, out_dir = args
    try:
        if kind == "atlas":
            return True, [make_atlas(item, out_dir)]
        if kind == "picture":
            return True, [make_picture(item, out_dir)]
        if kind == "particle":
            return True, make_particle(item, out_dir)
        if kind == "font":
            return True, [copy_font(item, out_dir)]
        return True, [make_sound(item, out_dir)]
    except SlotError as exc:  # the manifest's fault, not the machine's
        return False, ("manifest", str(exc))
    except Exception as exc:  # reported by the parent with the asset's name
        return False, ("asset", f"{item['name']}: {type(exc).__name__}: {exc}")


def generate(manifest_dir, out_dir, jobs, stamp=None):
    started = time.time()
    manifest = load_manifest(manifest_dir)
    os.makedirs(out_dir, exist_ok=True)
    digest = _source_digest()
    cache_path = os.path.join(out_dir, ".generate-cache.json")
    try:
        with open(cache_path, encoding="utf-8") as fh:
            cache = json.load(fh)
    except (OSError, ValueError):
        cache = {}
    tasks = build_tasks(manifest)
    todo, results, new_cache = [], [], {}
    for task in tasks:
        key = task_key(task, digest)
        outputs = task[2]
        cached = cache.get(outputs[0])
        if (cached and cached.get("key") == key
                and all(os.path.exists(os.path.join(out_dir, o)) for o in outputs)):
            results.extend(cached["index"])
            new_cache[outputs[0]] = cached
        else:
            todo.append((task, key))
    failures = []
    if todo:
        with multiprocessing.Pool(processes=max(1, jobs)) as pool:
            args = [(t[0], t[1], out_dir) for t, _ in todo]
            for (task, key), (ok, value) in zip(todo, pool.imap(_run_task, args, chunksize=1)):
                if ok:
                    results.extend(value)
                    new_cache[task[2][0]] = {"key": key, "index": value}
                else:
                    failures.append(value)
    # Keep what was made even when something failed, so a rerun only redoes the rest.
    atomic_write_bytes(cache_path, json.dumps(new_cache, ensure_ascii=False).encode("utf-8"))
    if failures:
        misfits = [msg for kind, msg in failures if kind == "manifest"]
        for kind, msg in failures:
            if kind != "manifest":
                log(f"cannot make {msg}")
        if misfits:
            raise ManifestError("; ".join(misfits))
        raise RuntimeError(f"{len(failures)} asset(s) failed")

    results.sort(key=lambda e: (e["kind"], e["name"]))
    index_path = os.path.join(out_dir, "index.json")
    old = _read_index(index_path)
    index = {"version": INDEX_VERSION, "assets": results}
    atomic_write_bytes(index_path, json.dumps(index, ensure_ascii=False, indent=1).encode("utf-8"))
    _remove_stale(out_dir, old, results)
    if stamp:
        atomic_write_bytes(stamp, f"{time.strftime('%Y-%m-%d %H:%M:%S')} {len(results)} assets\n".encode())
    made = len(todo)
    log(f"{len(results)} assets in {out_dir} ({made} made, {len(tasks) - made} unchanged) "
        f"in {time.time() - started:.1f} s")
    return index


def _files_of(entries):
    out = set()
    for e in entries:
        out.add(e["name"])
        if e["kind"] == "atlas":
            out.add(e["sheet"])
        if e["kind"] == "font":
            out.add(e["licence"])
    return out


def _read_index(path):
    try:
        with open(path, encoding="utf-8") as fh:
            return json.load(fh).get("assets", [])
    except (OSError, ValueError, AttributeError):
        return []


def _remove_stale(out_dir, old, new):
    for name in sorted(_files_of(old) - _files_of(new)):
        path = os.path.join(out_dir, name)
        if os.path.isfile(path):
            os.unlink(path)


def expanded_names(manifest):
    """Every name the pack provides, with its kind (for tools that check coverage)."""
    names = []
    for p in manifest["pictures"]:
        names.append((p["name"], "picture"))
    for a in manifest["atlases"]:
        names.append((a["name"], "atlas"))
        names.extend((f["name"], "frame") for f in a["frames"])
    for p in manifest["particles"]:
        names.append((p["name"], "particle"))
    for s in manifest["sounds"]:
        names.append((s["name"], "sound"))
    for f in manifest.get("fonts", []):
        names.append((f["name"], "font"))
        names.append((f["licence"], "licence"))
    return names


def main(argv=None):
    ap = argparse.ArgumentParser(description="Builds the asset pack from the manifest.")
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument("--manifest", default=os.path.join(here, "manifest"))
    ap.add_argument("--out", help="folder of the pack")
    ap.add_argument("--stamp", help="file written when the pack is complete")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--list", action="store_true", help="print every name of the pack and exit")
    ap.add_argument("--check", action="store_true", help="only check the manifest")
    args = ap.parse_args(argv)
    try:
        if args.list or args.check:
            manifest = load_manifest(args.manifest)
            if args.list:
                for name, kind in expanded_names(manifest):
                    print(f"{kind}\t{name}")
            return 0
        if not args.out:
            ap.error("--out is needed")
        generate(args.manifest, args.out, args.jobs, args.stamp)
        return 0
    except ManifestError as exc:
        log(f"manifest error: {exc}")
        return 2
    except RuntimeError as exc:
        log(str(exc))
        return 1


if __name__ == "__main__":
    sys.exit(main())
