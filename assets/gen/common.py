"""What every part of the generator shares: the manifest's vocabulary, errors, the log, file writing."""

import hashlib
import os
import re
import subprocess
import sys
import tempfile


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


def name_hash(text):
    return int.from_bytes(hashlib.sha1(text.encode("utf-8")).digest()[:8], "little")


def temp_beside(path, suffix=""):
    """A new temporary file in path's folder (so a rename puts it in place), as (fd, name)."""
    fd, tmp = tempfile.mkstemp(dir=os.path.dirname(path) or ".", prefix=".tmp-", suffix=suffix)
    # mkstemp makes it 0600: a pack built by one user must read for every user.
    os.fchmod(fd, 0o644)
    return fd, tmp


def atomic_write_bytes(path, data):
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    fd, tmp = temp_beside(path)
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


def _ext(name):
    e = os.path.splitext(name)[1].lower().lstrip(".")
    return "jpeg" if e in ("jpg", "jpeg") else e


def _run(cmd, stdin, what):
    try:
        res = subprocess.run(cmd, input=stdin, capture_output=True)
    except FileNotFoundError:
        raise RuntimeError(f"{what}: {cmd[0]} is not installed") from None
    if res.returncode != 0:
        raise RuntimeError(f"{what}: {cmd[0]} failed: {res.stderr.decode(errors='replace').strip()}")
