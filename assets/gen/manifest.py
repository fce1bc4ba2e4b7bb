"""Reading the manifest: every entry expanded, checked and given its owner."""

import json
import os
import re

from gen.common import (ATLAS_KEYS, EMITTERS, FONT_KEYS, GROUP_KEYS, NARRATION_BREATH, PARTICLE_KEYS,
                        PER_INDEX, PICTURE_KEYS, ROLES, SHAPES, SOUND_KEYS, SOUND_KINDS, ManifestError)
from gen.pinyin import word_syllables, attach_sentences
from gen.speech import check_speech, SPEECH_KINDS, VOICE_SLOT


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
