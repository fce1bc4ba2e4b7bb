"""Type on pictures: a text fitted to a box, and sentences with their pinyin above each character."""

from functools import lru_cache

from PIL import ImageFont

from gen.common import CJK_FONT, LATIN_FONT
from gen.pinyin import HAN, sentence_units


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
