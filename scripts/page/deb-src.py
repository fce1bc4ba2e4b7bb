#!/usr/bin/env python3
"""Writes source entries (deb-src) for the Debian archives the machine's apt
already uses: the same mirrors, suites, components and signing keys, from
/etc/apt/sources.list.d/*.sources (deb822) and /etc/apt/sources.list (one
line each). Other archives (a vendor's packages) are left out: they rarely
publish sources. Usage: deb-src.py OUT-FOLDER; says how many it wrote."""

import glob
import os
import re
import sys

DEBIAN = re.compile(r"(debian-archive-keyring|://[^ ]*debian\.org/|/debian(-security)?/?(\s|$))")


def stanzas(text):
    for block in re.split(r"\n\s*\n", text):
        lines = [l for l in block.splitlines() if l.strip() and not l.lstrip().startswith("#")]
        if lines:
            yield "\n".join(lines)


def main():
    out = sys.argv[1]
    written = 0
    for path in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")):
        keep = []
        for s in stanzas(open(path, encoding="utf-8").read()):
            types = re.search(r"^Types:\s*(.*)$", s, re.M)
            enabled = re.search(r"^Enabled:\s*no\s*$", s, re.M | re.I)
            if not types or "deb" not in types.group(1).split() or enabled or not DEBIAN.search(s):
                continue
            keep.append(re.sub(r"^Types:.*$", "Types: deb-src", s, flags=re.M))
        if keep:
            with open(os.path.join(out, os.path.basename(path)), "w", encoding="utf-8") as f:
                f.write("\n\n".join(keep) + "\n")
            written += len(keep)
    if os.path.exists("/etc/apt/sources.list"):
        lines = []
        for line in open("/etc/apt/sources.list", encoding="utf-8"):
            m = re.match(r"^\s*deb(\s.*)$", line)
            if m and DEBIAN.search(line):
                lines.append("deb-src" + m.group(1))
        if lines:
            with open(os.path.join(out, "host.list"), "w", encoding="utf-8") as f:
                f.write("\n".join(lines) + "\n")
            written += len(lines)
    print(written)


if __name__ == "__main__":
    main()
