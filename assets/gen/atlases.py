"""Sprite sheets: frames packed on shelves, with the property list that names them."""

import os
import plistlib

from PIL import Image

from gen.common import MAX_SHEET, SHEET_PAD, atomic_write_bytes, log, save_image
from gen.pictures import picture_image as draw_picture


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
