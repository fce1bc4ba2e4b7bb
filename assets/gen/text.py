"""Type on pictures: a text fitted to a box, and sentences with their pinyin above each character."""

from functools import lru_cache

from PIL import ImageFont

from gen.common import CJK_FONT, LATIN_FONT
from gen.pinyin import sentence_units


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
PINYIN_PX = 14  # the smallest pinyin a child reads on the 1024 x 768 design screen
PINYIN_SCALE = 0.5  # pinyin type against the characters' size, above that floor
COLUMN_GAP = 3  # between one character's column and the next
ROW_GAP = 0.16  # between rows, against the characters' size


def _words(sentences):
    """The strip's units (a character with its pinyin, punctuation joined to it), grouped
    by word."""
    words = []
    for s in sentences:
        units = sentence_units("strip", s["text"], s["pinyin"])
        lead = []
        while units and not units[0][1]:  # punctuation before the first character
            lead.append(units.pop(0))
        for first, end in s.get("words") or [[i, i + 1] for i in range(len(units))]:
            words.append(lead + units[first:end])
            lead = []
    return [w for w in words if w]


def _unit_width(draw, text, syl, han, pin):
    """Width of the character's column (its pinyin above it) and of the marks after it."""
    cw = draw.textlength(text[:1], font=han)
    pw = draw.textlength(syl, font=pin) if syl else 0
    return max(cw, pw) + max(COLUMN_GAP, pin.size * 0.4), draw.textlength(text[1:], font=han) if len(text) > 1 else 0


def _rows(widths, ends_clause, n, room):
    """Splits the words (their widths) into n rows no wider than room: breaking after a
    punctuation mark where it can, then as evenly as it can; None when they do not fit."""
    count = len(widths)
    if n > count:
        return None
    best = {}

    def split(start, rows):
        # (breaks inside a clause, widest row, cuts) for words[start:] in rows rows
        if (start, rows) in best:
            return best[(start, rows)]
        if rows == 1:
            w = sum(widths[start:])
            out = (0, w, []) if w <= room else None
        else:
            out = None
            run = 0
            for cut in range(start + 1, count - rows + 2):
                run += widths[cut - 1]
                if run > room:
                    break
                rest = split(cut, rows - 1)
                if rest is None:
                    continue
                cost = (rest[0] + (0 if ends_clause[cut - 1] else 1), max(run, rest[1]), [cut] + rest[2])
                if out is None or cost[:2] < out[:2]:
                    out = cost
        best[(start, rows)] = out
        return out

    found = split(0, n)
    if found is None:
        return None
    cuts = [0] + found[2] + [count]
    return [(cuts[i], cuts[i + 1]) for i in range(n)]


def strip_layout(draw, sentences, box_w, box_h):
    """The largest type at which the sentences fit the box in whole words, pinyin no
    smaller than PINYIN_PX: (character size, pinyin size, rows of words), or None."""
    words = _words(sentences)
    for size in range(int(box_h), PINYIN_PX, -1):
        psize = max(PINYIN_PX, round(size * PINYIN_SCALE))
        line = psize * 1.05 + size * (1 + ROW_GAP)
        most = int(box_h // line)
        if most < 1:
            continue
        han, pin = _font(CJK_FONT, size), _font(PINYIN_FONT, psize)
        widths = [sum(sum(_unit_width(draw, t, y, han, pin)) for t, y in w) for w in words]
        ends_clause = [len(w[-1][0]) > 1 for w in words]  # a mark follows the word's last character
        for n in range(1, most + 1):
            rows = _rows(widths, ends_clause, n, box_w)
            if rows:
                return size, psize, [words[a:b] for a, b in rows]
    return None


def draw_sentences(draw, sentences, box, where="strip"):
    """Draws the sentences in box with each syllable's pinyin above its character, rows
    breaking between words, at the largest size that fits."""
    x0, y0, x1, y1 = box
    bw, bh = x1 - x0, y1 - y0
    layout = strip_layout(draw, sentences, bw, bh)
    if layout is None:
        from gen.common import log
        log(f"note: {where}: its sentences do not fit at {PINYIN_PX} px pinyin; the strip needs more room")
        return
    size, psize, rows = layout
    han, pin = _font(CJK_FONT, size), _font(PINYIN_FONT, psize)
    line_h = psize * 1.05 + size * (1 + ROW_GAP)
    top = y0 + (bh - line_h * len(rows) + size * ROW_GAP) / 2
    ink, soft = (61, 43, 31), (120, 90, 70)
    for r, row in enumerate(rows):
        units = [u for word in row for u in word]
        cols = [_unit_width(draw, t, y, han, pin) for t, y in units]
        x = x0 + (bw - sum(a + b for a, b in cols)) / 2
        y = top + r * line_h
        for (text, syl), (col, marks) in zip(units, cols):
            base = y + psize * 1.05 + size * 0.88  # the characters' baseline
            if syl:
                draw.text((x + col / 2, y + psize * 0.95), syl, font=pin, fill=soft, anchor="ms")
            draw.text((x + col / 2, base), text[:1], font=han, fill=ink, anchor="ms")
            if marks:
                draw.text((x + col, base), text[1:], font=han, fill=ink, anchor="ls")
            x += col + marks
