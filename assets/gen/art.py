"""The drawing kit: which drawing (or app maker's file) each pack picture comes from, and
rendering it into the size the manifest gives.

An art folder holds, at any depth, mapping folders (a `pictures.json` beside the SVG
drawings it names, as assets/art/README.md describes) and loose pictures: a PNG, JPEG
or SVG whose file name, without its extension, is a pack picture's. Folders are read in
order and a later folder's picture wins, so an app maker's folder given after ours
replaces exactly the pictures it has.
"""

import hashlib
import io
import json
import os
import re
import subprocess
import xml.etree.ElementTree as ET

from PIL import Image

from gen.common import ManifestError, log

SVG_NS = "http://www.w3.org/2000/svg"
XLINK_NS = "http://www.w3.org/1999/xlink"
ET.register_namespace("", SVG_NS)
ET.register_namespace("xlink", XLINK_NS)

OWN_ART = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "art")
ENTRY_KEYS = {"svg", "box", "only", "hide", "show", "transform", "fit"}
LOOSE = (".png", ".jpg", ".jpeg", ".svg")
# Elements that only define what others use: kept whatever `only` names.
DEFINITIONS = {"defs", "style", "linearGradient", "radialGradient", "clipPath", "mask", "pattern",
               "filter", "symbol", "marker", "title", "desc", "metadata"}


def _sha1(path):
    with open(path, "rb") as fh:
        return hashlib.sha1(fh.read()).hexdigest()


def _clip_art_origins(folder):
    """drawing file -> the public-domain file it was made from, as SOURCES.txt names them."""
    path = os.path.join(folder, "SOURCES.txt")
    out = {}
    try:
        with open(path, encoding="utf-8") as fh:
            lines = fh.read().splitlines()
    except OSError:
        return out
    for line in lines:
        origin = re.search(r"(/usr/share/openclipart/\S+\.svg)", line)
        drawing = re.search(r"([\w.\-]+\.svg)", line)
        if origin and drawing and not drawing.group(1) == os.path.basename(origin.group(1)):
            out[drawing.group(1)] = origin.group(1)
        elif origin:
            # A line naming only the origin: the drawing is the first of the folder's files it names.
            for name in re.findall(r"([\w.\-]+\.svg)", line):
                if os.path.isfile(os.path.join(folder, name)):
                    out[name] = origin.group(1)
                    break
    return out


def _check_entry(where, entry):
    if not isinstance(entry, dict) or not isinstance(entry.get("svg"), str):
        raise ManifestError(f"{where}: needs \"svg\", the drawing's file")
    unknown = sorted(set(entry) - ENTRY_KEYS)
    if unknown:
        raise ManifestError(f"{where}: unknown key(s) {', '.join(unknown)}")
    box = entry.get("box")
    if box is not None and (not isinstance(box, list) or len(box) != 4
                            or not all(isinstance(v, (int, float)) for v in box) or box[2] <= 0 or box[3] <= 0):
        raise ManifestError(f"{where}: box must be [x, y, w, h] with w, h > 0, got {box!r}")
    for key in ("only", "hide", "show"):
        ids = entry.get(key, [])
        if not isinstance(ids, list) or not all(isinstance(i, str) and i for i in ids):
            raise ManifestError(f"{where}: \"{key}\" must be a list of ids")
    tr = entry.get("transform", {})
    if not isinstance(tr, dict) or not all(isinstance(v, str) for v in tr.values()):
        raise ManifestError(f"{where}: \"transform\" must map ids to transforms")
    if entry.get("fit", "contain") not in ("contain", "cover"):
        raise ManifestError(f"{where}: fit must be contain or cover")


def _ids_of(svg_path):
    try:
        root = ET.parse(svg_path).getroot()
    except (ET.ParseError, OSError) as exc:
        raise ManifestError(f"{svg_path}: not a readable SVG: {exc}") from None
    return {el.get("id") for el in root.iter() if el.get("id")}


def _read_folder(folder, names, own, ids_cache):
    """The sources one folder gives: its mapping, then its loose pictures."""
    found = {}
    mapping_path = os.path.join(folder, "pictures.json")
    drawings = set()
    if os.path.isfile(mapping_path):
        try:
            with open(mapping_path, encoding="utf-8") as fh:
                mapping = json.load(fh)
        except (OSError, ValueError) as exc:
            raise ManifestError(f"{mapping_path}: not valid JSON: {exc}") from None
        if not isinstance(mapping, dict):
            raise ManifestError(f"{mapping_path}: the top level must map picture names to drawings")
        origins = _clip_art_origins(folder)
        for name, entry in mapping.items():
            where = f"{mapping_path}: {name!r}"
            _check_entry(where, entry)
            svg = os.path.join(folder, entry["svg"])
            drawings.add(os.path.normpath(svg))
            if not os.path.isfile(svg):
                raise ManifestError(f"{where}: the drawing {entry['svg']} is missing")
            if svg not in ids_cache:
                ids_cache[svg] = _ids_of(svg)
            wanted = list(entry.get("only", [])) + list(entry.get("hide", [])) + list(entry.get("show", []))
            wanted += list(entry.get("transform", {}))
            missing = sorted(set(wanted) - ids_cache[svg])
            if missing:
                raise ManifestError(f"{where}: {entry['svg']} has no group {', '.join(missing)}")
            if name not in names:
                found.setdefault("_unknown", []).append(f"{mapping_path}: {name}")
                continue
            found[name] = {"kind": "drawing", "path": svg, "entry": entry, "sha1": _sha1(svg),
                           "own": own, "origin": origins.get(entry["svg"]), "set": os.path.basename(folder)}
    stems = names["_stems"]
    for file in sorted(os.listdir(folder)):
        path = os.path.join(folder, file)
        stem, ext = os.path.splitext(file)
        if not os.path.isfile(path) or ext.lower() not in LOOSE or os.path.normpath(path) in drawings:
            continue
        if stem not in stems:
            if not own:
                found.setdefault("_unknown", []).append(path)
            continue
        for name in stems[stem]:
            found[name] = {"kind": "file", "path": path, "sha1": _sha1(path), "own": own}
    return found


def attach(manifest, art_dirs):
    """Gives each picture and frame of the manifest its source ("art"), the last folder
    winning, and returns the report: picture name -> where it comes from."""
    items = list(manifest["pictures"]) + [f for a in manifest["atlases"] for f in a["frames"]]
    names = {i["name"]: i for i in items}
    stems = {}
    for name in names:
        stems.setdefault(os.path.splitext(name)[0], []).append(name)
    names["_stems"] = stems
    sources, unknown, ids_cache = {}, [], {}  # name -> every source found for it, in order
    for k, top in enumerate(art_dirs):
        if not os.path.isdir(top):
            raise ManifestError(f"art folder {top} is not a folder")
        own = os.path.realpath(top) == os.path.realpath(OWN_ART)
        for folder, dirs, _ in sorted(os.walk(top)):
            dirs.sort()
            found = _read_folder(folder, names, own, ids_cache)
            unknown += found.pop("_unknown", [])
            for name, src in found.items():
                sources.setdefault(name, []).append(src)
    if unknown:
        log(f"art: {len(unknown)} picture(s) not in this manifest were left out (first: {unknown[0]})")
    report = {}
    groups_of = {}
    for i in items:
        groups_of.setdefault(i["name"], set()).add(i["group"])
    shared = {n for n, g in groups_of.items() if len(g) > 1}
    for item in items:
        src = _choose(sources.get(item["name"], []), item["group"])
        if src:
            item["art"] = {k: v for k, v in src.items() if k not in ("own", "set")}
        # A name two groups share (a file and a frame) is told apart by its group.
        key = f"{item['group']}/{item['name']}" if item["name"] in shared else item["name"]
        report[key] = _describe(src, item)
    return report


def is_text(item):
    """A picture whose content is its text, which the generator sets: sentence strips,
    word cards and character tiles."""
    return item["role"] in ("strip", "word", "card") or (item["role"] == "cardface" and bool(item.get("chars")))


def _choose(candidates, group):
    """The last source meant for the item's group: a drawing of that group's folder, or a
    loose file; a frame and a file may share a name in two groups (star.png)."""
    for src in reversed(candidates):
        if src.get("set") in (None, group):
            return src
    return candidates[-1] if candidates else None


def _describe(src, item):
    if not src:
        return {"source": "text" if is_text(item) else "placeholder", "role": item["role"]}
    if not src["own"]:
        return {"source": "app maker", "file": src["path"], "role": item["role"]}
    rel = os.path.relpath(src["path"], OWN_ART)
    entry = src.get("entry", {})
    out = {"source": "clip art" if src.get("origin") else "drawing", "file": rel, "role": item["role"],
           "groups": entry.get("only", "all")}
    if src.get("origin"):
        out["from"] = src["origin"]
    return out


def licence_text(report):
    """The pack's art licence: ours, and each outside source by name."""
    lines = ["The pictures of this pack are drawn for it by its authors, except those listed below.", ""]
    outside = sorted({(r["from"], r["file"]) for r in report.values() if r.get("from")})
    if outside:
        lines.append("Public-domain clip art from the Open Clip Art Library (Debian package openclipart-svg),")
        lines.append("redrawn in the book's style:")
        lines += [f"  {origin} -> {drawing}" for origin, drawing in outside]
        lines.append("")
    makers = sorted({r["file"] for r in report.values() if r["source"] == "app maker"})
    if makers:
        lines.append("Pictures supplied by the app maker:")
        lines += [f"  {m}" for m in makers]
        lines.append("")
    return "\n".join(lines)


# ---------------------------------------------------------------- rendering

def _local(tag):
    return tag.rsplit("}", 1)[-1] if isinstance(tag, str) else ""


def _prune(el, keep_ids):
    """Keeps under el only the kept elements, what holds them (for its transforms) and
    definitions; says whether el holds a kept element."""
    holds = False
    for child in list(el):
        if child.get("id") in keep_ids:
            holds = True
        elif _local(child.tag) in DEFINITIONS:
            continue
        elif _prune(child, keep_ids):
            holds = True
        else:
            el.remove(child)
    return holds


def _show(el):
    el.attrib.pop("display", None)
    style = el.get("style")
    if style:
        style = re.sub(r"display\s*:\s*none\s*;?", "", style)
        el.set("style", style)


def _view_box(root):
    vb = root.get("viewBox")
    if vb:
        parts = [float(v) for v in re.split(r"[\s,]+", vb.strip())]
        if len(parts) == 4:
            return parts
    w = float(re.sub(r"[a-z%]+$", "", root.get("width", "100")))
    h = float(re.sub(r"[a-z%]+$", "", root.get("height", "100")))
    return [0, 0, w, h]


def svg_for(svg_bytes, size, entry=None):
    """The drawing as the picture shows it: its groups chosen, its box fitted to size."""
    entry = entry or {}
    root = ET.fromstring(svg_bytes)
    by_id = {el.get("id"): el for el in root.iter() if el.get("id")}
    parents = {c: p for p in root.iter() for c in p}
    if entry.get("only"):
        _prune(root, set(entry["only"]))
    for i in entry.get("hide", []):
        el = by_id[i]
        if el in parents:
            parents[el].remove(el)
    for i in entry.get("show", []):
        _show(by_id[i])
    for i, tr in entry.get("transform", {}).items():
        el = by_id[i]
        el.set("transform", f"{tr} {el.get('transform', '')}".strip())
    box = entry.get("box") or _view_box(root)
    w, h = size
    root.set("viewBox", " ".join(f"{v:g}" for v in box))
    root.set("width", str(w))
    root.set("height", str(h))
    root.set("preserveAspectRatio", "xMidYMid slice" if entry.get("fit") == "cover" else "xMidYMid meet")
    return ET.tostring(root, encoding="utf-8")


def render_svg(svg_bytes, size, what):
    try:
        res = subprocess.run(["rsvg-convert", "--format", "png"], input=svg_bytes, capture_output=True)
    except FileNotFoundError:
        raise RuntimeError("rsvg-convert is not installed (librsvg2-bin)") from None
    if res.returncode != 0:
        raise RuntimeError(f"{what}: rsvg-convert failed: {res.stderr.decode(errors='replace').strip()}")
    img = Image.open(io.BytesIO(res.stdout)).convert("RGBA")
    if img.size != tuple(size):  # rsvg rounds; the picture keeps the manifest's size exactly
        img = img.resize(tuple(size), Image.LANCZOS)
    return img


def _fit_raster(img, size):
    img = img.convert("RGBA")
    w, h = size
    if img.size == (w, h):
        return img
    scale = min(w / img.width, h / img.height)
    fitted = img.resize((max(1, round(img.width * scale)), max(1, round(img.height * scale))), Image.LANCZOS)
    out = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    out.paste(fitted, ((w - fitted.width) // 2, (h - fitted.height) // 2))
    return out


def render(item):
    src = item["art"]
    size = item["size"]
    path = src["path"]
    if path.lower().endswith(".svg"):
        with open(path, "rb") as fh:
            data = fh.read()
        img = render_svg(svg_for(data, size, src.get("entry")), size, f"{path} for {item['name']}")
    else:
        with Image.open(path) as raw:
            img = _fit_raster(raw, size)
    if re.search(r"\.jpe?g$", item["name"], re.I):
        # No transparency in a JPEG: what the drawing leaves open shows paper white.
        flat = Image.new("RGBA", img.size, (255, 255, 255, 255))
        flat.alpha_composite(img)
        img = flat
    return img
