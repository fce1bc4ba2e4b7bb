#!/usr/bin/python3
"""Draws every picture of a built pack onto contact sheets, one set per manifest group,
each picture with its name and where it came from under it, so the whole pack can be
reviewed at a glance:

    /usr/bin/python3 assets/contact_sheet.py --pack build/pack --out build/contact-sheets
"""

import argparse
import json
import os
import plistlib
import re
import sys

from PIL import Image, ImageDraw, ImageFont

CELL = 200  # the largest side a picture is shown at
LABEL_H = 34
PAD = 12
COLUMNS = 6
ROWS_PER_SHEET = 5
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
SOURCE_COLOURS = {"placeholder": (200, 40, 40), "app maker": (40, 90, 200), "text": (90, 90, 90)}


def _frames(pack, atlas):
    """Each frame of an atlas cut from its sheet, by name."""
    with open(os.path.join(pack, atlas["name"]), "rb") as fh:
        plist = plistlib.load(fh)
    with Image.open(os.path.join(pack, atlas["sheet"])) as sheet:
        sheet = sheet.convert("RGBA")
        out = {}
        for name, f in plist["frames"].items():
            x, y, w, h = map(int, re.findall(r"-?\d+", f["frame"])[:4])
            out[name] = sheet.crop((x, y, x + w, y + h))
    return out


def pictures_by_group(pack):
    with open(os.path.join(pack, "index.json"), encoding="utf-8") as fh:
        index = json.load(fh)["assets"]
    groups = {}
    for e in index:
        if e["kind"] == "picture":
            with Image.open(os.path.join(pack, e["name"])) as img:
                groups.setdefault(e["group"], []).append((e["name"], img.convert("RGBA")))
        elif e["kind"] == "atlas":
            frames = _frames(pack, e)
            for f in e["frames"]:
                groups.setdefault(e["group"], []).append((f["name"], frames[f["name"]]))
    return groups


def _checker(w, h, step=10):
    img = Image.new("RGBA", (w, h), (236, 236, 236, 255))
    d = ImageDraw.Draw(img)
    for y in range(0, h, step):
        for x in range((y // step) % 2 * step, w, 2 * step):
            d.rectangle((x, y, x + step - 1, y + step - 1), fill=(214, 214, 214, 255))
    return img


def draw_sheets(group, pictures, sources, out_dir):
    font = ImageFont.truetype(FONT, 12)
    per_sheet = COLUMNS * ROWS_PER_SHEET
    written = []
    for first in range(0, len(pictures), per_sheet):
        part = pictures[first:first + per_sheet]
        rows = (len(part) + COLUMNS - 1) // COLUMNS
        sheet = Image.new("RGBA", (COLUMNS * (CELL + PAD) + PAD, rows * (CELL + LABEL_H + PAD) + PAD + 30),
                          (250, 247, 240, 255))
        d = ImageDraw.Draw(sheet)
        d.text((PAD, 8), f"{group} ({first // per_sheet + 1})", font=ImageFont.truetype(FONT, 16),
               fill=(61, 43, 31))
        for k, (name, img) in enumerate(part):
            cx = PAD + (k % COLUMNS) * (CELL + PAD)
            cy = 30 + PAD + (k // COLUMNS) * (CELL + LABEL_H + PAD)
            scale = min(1.0, CELL / max(img.width, img.height))
            shown = img.resize((max(1, round(img.width * scale)), max(1, round(img.height * scale))),
                               Image.LANCZOS) if scale < 1 else img
            x = cx + (CELL - shown.width) // 2
            y = cy + (CELL - shown.height) // 2
            sheet.alpha_composite(_checker(shown.width, shown.height), (x, y))
            sheet.alpha_composite(shown, (x, y))
            src = sources.get(name, {}).get("source", "?")
            d.text((cx, cy + CELL + 2), name, font=font, fill=(61, 43, 31))
            d.text((cx, cy + CELL + 17), f"{img.width}x{img.height} {src}", font=font,
                   fill=SOURCE_COLOURS.get(src, (60, 120, 60)))
        path = os.path.join(out_dir, f"{group}-{first // per_sheet + 1}.png")
        sheet.convert("RGB").save(path)
        written.append(path)
    return written


def main(argv=None):
    ap = argparse.ArgumentParser(description="Contact sheets of every picture of a pack.")
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap.add_argument("--pack", default=os.path.join(here, "build", "pack"))
    ap.add_argument("--out", default=os.path.join(here, "build", "contact-sheets"))
    ap.add_argument("--group", action="append", help="only these manifest groups (repeatable)")
    args = ap.parse_args(argv)
    try:
        groups = pictures_by_group(args.pack)
    except (OSError, ValueError, KeyError) as exc:
        sys.stderr.write(f"contact-sheet: {args.pack} is not a built pack: {exc}\n")
        return 1
    try:
        with open(os.path.join(args.pack, "art-sources.json"), encoding="utf-8") as fh:
            sources = json.load(fh)
    except (OSError, ValueError):
        sources = {}
    os.makedirs(args.out, exist_ok=True)
    count = 0
    for group in sorted(groups):
        if args.group and group not in args.group:
            continue
        for path in draw_sheets(group, groups[group], sources, args.out):
            count += 1
            print(path)
    sys.stderr.write(f"contact-sheet: {count} sheet(s) in {args.out}\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
