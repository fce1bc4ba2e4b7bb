#!/usr/bin/python3
"""Checks a built phone library: what it needs and what it exports.

    check-library.py LIBRARY JAVA_DIR READELF

Its segments must suit 16 KB memory pages. NEEDED may name only libraries a phone has (the phone dependencies, the
platform's GLES/EGL/log and the C library). The exported symbols must be
exactly JNI_OnLoad and the JNI names of the native methods that the Java
sources under JAVA_DIR declare. Prints what is wrong and exits 1.
"""

import os
import re
import subprocess
import sys

PHONE_LIBRARIES = re.compile(
    r"lib(pugixml|jsoncpp|png16|deflate|jpeg|freetype|curl|GLESv2|EGL|log|z|c|m|dl)\.so(\.\d+)*"
    r"|ld-linux-aarch64\.so\.1")

NATIVE = re.compile(r"\bnative\b[^;{}()=]*?\b([A-Za-z_$][\w$]*)\s*\(")
PACKAGE = re.compile(r"^\s*package\s+([\w.]+)\s*;", re.M)


def jni_escape(name):
    out = []
    for ch in name:
        if ch == "_":
            out.append("_1")
        elif ch == ";":
            out.append("_2")
        elif ch == "[":
            out.append("_3")
        elif ch.isascii() and ch.isalnum():
            out.append(ch)
        else:
            out.append(f"_0{ord(ch):04x}")
    return "".join(out)


def java_natives(java_dir):
    """JNI names of every native method, from the Java sources."""
    names = {}
    for root, _, files in os.walk(java_dir):
        for f in sorted(files):
            if not f.endswith(".java"):
                continue
            path = os.path.join(root, f)
            with open(path, encoding="utf-8") as fh:
                text = re.sub(r"//[^\n]*|/\*.*?\*/", "", fh.read(), flags=re.S)
            pkg = PACKAGE.search(text)
            cls = (pkg.group(1) + "." if pkg else "") + f[:-len(".java")]
            mangled = "_".join(jni_escape(part) for part in cls.split("."))
            for m in NATIVE.finditer(text):
                sym = f"Java_{mangled}_{jni_escape(m.group(1))}"
                if sym in names:
                    raise SystemExit(f"{path}: native {m.group(1)} is overloaded; "
                                     "its JNI name would need the signature")
                names[sym] = f"{cls}.{m.group(1)}"
    return names


def readelf(tool, *args):
    return subprocess.run([tool, "-W", *args], check=True, capture_output=True, text=True).stdout


def main():
    lib, java_dir, tool = sys.argv[1:4]
    problems = []

    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", readelf(tool, "-d", lib))
    for n in needed:
        if not PHONE_LIBRARIES.fullmatch(n):
            problems.append(f"NEEDED {n}: not a library the phone has")

    for align in re.findall(r"^\s*LOAD\s.*\s(0x[0-9a-f]+)$", readelf(tool, "-l", lib), re.M):
        if int(align, 16) < 16384:
            problems.append(f"a LOAD segment aligned to {align}: devices with 16 KB pages "
                            "cannot load it")

    exported = set()
    for line in readelf(tool, "--dyn-syms", lib).splitlines():
        cols = line.split()
        # Num: Value Size Type Bind Vis Ndx Name
        if len(cols) >= 8 and cols[4] in ("GLOBAL", "WEAK") and cols[6] != "UND":
            exported.add(cols[7].split("@")[0])
    natives = java_natives(java_dir)
    expected = set(natives) | {"JNI_OnLoad"}
    for s in sorted(exported - expected):
        problems.append(f"exported but no Java source declares it: {s}")
    for s in sorted(expected - exported):
        what = natives.get(s, s)
        problems.append(f"not exported: {s} (for {what})")

    if problems:
        for p in problems:
            print(f"phone-check: {os.path.basename(lib)}: {p}")
        return 1
    print(f"phone-check: {os.path.basename(lib)}: NEEDED {' '.join(needed)}")
    print(f"phone-check: {os.path.basename(lib)}: exports JNI_OnLoad and {len(natives)} natives "
          "as the Java sources declare them")
    return 0


if __name__ == "__main__":
    sys.exit(main())
