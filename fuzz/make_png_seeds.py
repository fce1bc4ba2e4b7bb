#!/usr/bin/env python3
"""Writes the seeds of fuzz_png into fuzz/corpus/fuzz_png: small 8-bit RGBA
pictures whose rows are filtered by hand with each of the five filters, and
the chunk cases the quick way must judge as libpng does."""
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "fuzz_png")


def chunk(kind: bytes, data: bytes) -> bytes:
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def paeth(a: int, b: int, c: int) -> int:
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else (b if pb <= pc else c)


def filtered(rows, filters):
    """The rows (straight RGBA bytes) each behind its filter byte."""
    out, up = b"", bytes(len(rows[0]))
    for row, f in zip(rows, filters):
        line = bytearray([f])
        for i, x in enumerate(row):
            a = row[i - 4] if i >= 4 else 0
            b = up[i]
            c = up[i - 4] if i >= 4 else 0
            pred = [0, a, b, (a + b) // 2, paeth(a, b, c)][f]
            line.append((x - pred) & 255)
        out += bytes(line)
        up = row
    return out


def picture(w, h, filters, before=(), split=False):
    rows = []
    for y in range(h):
        rows.append(bytes((x * 23 + y * 7 + k * 61) & 255 if k < 3 else (255, 0, 128, 37)[(x + y) % 4]
                          for x in range(w) for k in range(4)))
    z = zlib.compress(filtered(rows, [filters[y % len(filters)] for y in range(h)]), 9)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    for kind, data in before:
        png += chunk(kind, data)
    if split:
        png += chunk(b"IDAT", z[: len(z) // 2]) + chunk(b"IDAT", z[len(z) // 2:])
    else:
        png += chunk(b"IDAT", z)
    return png + chunk(b"IEND", b"")


SEEDS = {
    "filters-all.png": picture(7, 10, [0, 1, 2, 3, 4]),
    "filter-none.png": picture(5, 3, [0]),
    "filter-sub.png": picture(5, 3, [1]),
    "filter-up.png": picture(5, 3, [2]),
    "filter-average.png": picture(5, 3, [3]),
    "filter-paeth.png": picture(5, 3, [4]),
    "one-pixel-wide.png": picture(1, 6, [4, 3, 2, 1, 0]),
    "split-idat.png": picture(6, 6, [4, 1], split=True),
    "type-digits.png": picture(4, 3, [1], before=[(b"a1b2", b"")]),
    "type-zeros.png": picture(4, 3, [1], before=[(b"a\0\0\0", b"")]),
    "type-space.png": picture(4, 3, [1], before=[(b"ab d", b"")]),
    "two-plte.png": picture(4, 3, [1], before=[(b"PLTE", b"\1\2\3"), (b"PLTE", b"\1\2\3")]),
    "one-plte.png": picture(4, 3, [2], before=[(b"PLTE", b"\1\2\3")]),
    "ancillary.png": picture(4, 3, [3], before=[(b"ruSt", b"\7")]),
    "critical-unknown.png": picture(4, 3, [3], before=[(b"RUST", b"\7")]),
}

if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)
    print(f"{len(SEEDS)} seeds in {OUT}")
