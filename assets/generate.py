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
import multiprocessing
import os
import sys
import time

try:
    import numpy  # noqa: F401  (the parts below need it; say so before they fail)
    import PIL  # noqa: F401
except ImportError as exc:  # the build must say what is missing, not just fail
    sys.stderr.write(f"generate.py: {exc}; install python3-pil and python3-numpy "
                     "and run with /usr/bin/python3\n")
    sys.exit(2)

from gen import art
from gen.atlases import make_atlas
from gen.common import INDEX_VERSION, ManifestError, atomic_write_bytes, log
from gen.fonts import copy_font
from gen.manifest import expanded_names, load_manifest
from gen.particles import make_particle
from gen.pictures import make_picture
from gen.pinyin import shown_word  # noqa: F401  (tests read a card's word through here)
from gen.sounds import make_sound
from gen.speech import SlotError


# ---------------------------------------------------------------- driver

ART_REPORT = "art-sources.json"
ART_LICENCE = "LICENSE-art.txt"

def _source_digest():
    """The generator's own code: a change to any part of it remakes the pack."""
    here = os.path.dirname(os.path.abspath(__file__))
    h = hashlib.sha1()
    for path in [os.path.abspath(__file__)] + sorted(
            os.path.join(here, "gen", f) for f in os.listdir(os.path.join(here, "gen")) if f.endswith(".py")):
        with open(path, "rb") as fh:
            h.update(fh.read())
    return h.hexdigest()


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


def generate(manifest_dir, out_dir, jobs, stamp=None, art_dirs=(art.OWN_ART,)):
    started = time.time()
    manifest = load_manifest(manifest_dir)
    sources = art.attach(manifest, list(art_dirs))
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

    results += [{"name": ART_REPORT, "kind": "report"}, {"name": ART_LICENCE, "kind": "report"}]
    results.sort(key=lambda e: (e["kind"], e["name"]))
    index_path = os.path.join(out_dir, "index.json")
    old = _read_index(index_path)
    index = {"version": INDEX_VERSION, "assets": results}
    atomic_write_bytes(index_path, json.dumps(index, ensure_ascii=False, indent=1).encode("utf-8"))
    _remove_stale(out_dir, old, results)
    # Where every picture came from, for people and for the tests; the licence names
    # every source that is not ours.
    atomic_write_bytes(os.path.join(out_dir, ART_REPORT),
                       json.dumps(sources, ensure_ascii=False, indent=1, sort_keys=True).encode("utf-8"))
    atomic_write_bytes(os.path.join(out_dir, ART_LICENCE), art.licence_text(sources).encode("utf-8"))
    kinds = [r["source"] for r in sources.values()]
    placeholders, texts = kinds.count("placeholder"), kinds.count("text")
    if stamp:
        atomic_write_bytes(stamp, f"{time.strftime('%Y-%m-%d %H:%M:%S')} {len(results)} assets\n".encode())
    made = len(todo)
    log(f"{len(results)} assets in {out_dir} ({made} made, {len(tasks) - made} unchanged) "
        f"in {time.time() - started:.1f} s; pictures: {len(sources) - placeholders - texts} drawn, "
        f"{texts} text, {placeholders} placeholders")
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


def main(argv=None):
    ap = argparse.ArgumentParser(description="Builds the asset pack from the manifest.")
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument("--manifest", default=os.path.join(here, "manifest"))
    ap.add_argument("--out", help="folder of the pack")
    ap.add_argument("--stamp", help="file written when the pack is complete")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--list", action="store_true", help="print every name of the pack and exit")
    ap.add_argument("--check", action="store_true", help="only check the manifest and the art")
    ap.add_argument("--art", action="append", default=[], metavar="DIR",
                    help="a folder of art to use over ours (repeatable; a later folder wins)")
    ap.add_argument("--no-own-art", action="store_true", help="leave out our drawings (assets/art)")
    args = ap.parse_args(argv)
    art_dirs = ([] if args.no_own_art else [art.OWN_ART]) + args.art
    try:
        if args.list or args.check:
            manifest = load_manifest(args.manifest)
            art.attach(manifest, art_dirs)
            if args.list:
                for name, kind in expanded_names(manifest):
                    print(f"{kind}\t{name}")
            return 0
        if not args.out:
            ap.error("--out is needed")
        generate(args.manifest, args.out, args.jobs, args.stamp, art_dirs)
        return 0
    except ManifestError as exc:
        log(f"manifest error: {exc}")
        return 2
    except RuntimeError as exc:
        log(str(exc))
        return 1


if __name__ == "__main__":
    sys.exit(main())
