"""The placeholder painter: a plain picture for a name that no drawing covers."""

import math
import re

from PIL import Image, ImageDraw

from gen.common import name_hash
from gen.pinyin import shown_word
from gen.text import draw_sentences, fit_text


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


INK = (61, 43, 31)  # the drawings' outline colour
STRIP_PAPER = (255, 244, 220)
DECORATION_ROLES = ("prop", "plant", "foreground", "light")


def draw_picture(item):
    w, h = item["size"]
    role = item["role"]
    seed = name_hash(item["name"]) + int(item.get("seed", 0))
    frame_no = int(item.get("index", 0))
    colour = _colour_for(item)
    # A label says what a picture is for the people who keep the manifest; it is never
    # drawn. Only content is: a card's characters, a strip's sentences.
    label = ""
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
    elif role == "strip":
        # The book's sentence strip: cream paper in an ink line, as the drawings are outlined.
        line = 4
        _rounded(d, (line / 2, line / 2, w - line / 2 - 1, h - line / 2 - 1), fill=STRIP_PAPER, outline=INK,
                 width=line, radius=int(min(22, h * 0.3)))
        inner = (line + w * 0.025, line + 2, w - line - w * 0.025, h - line - 2)
        if item.get("sentences"):
            draw_sentences(d, item["sentences"], inner, item["name"])
        elif chars:
            fit_text(d, chars, inner, INK, max_size=int(h * 0.6))
    elif role in ("title", "banner"):
        fill = colour
        _rounded(d, box, fill=fill, outline=_darker(fill, 0.75), width=max(2, h // 24), radius=int(bh * 0.35))
        if chars:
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
    return img
