#!/usr/bin/python3
"""Checks a built phone library: what it needs and what it exports.

    check-library.py LIBRARY JAVA_DIR READELF [STRIP]

Its segments must suit 16 KB memory pages. NEEDED may name only what Android
itself provides (GLES, EGL, the log, libandroid, the C library, libm, libdl),
and the C and C++ runtimes that stand for the NDK's: every other dependency
is linked in. The exported symbols must be exactly JNI_OnLoad and the JNI
names of the native methods that the Java sources under JAVA_DIR declare.
Prints what is wrong and exits 1; with STRIP, also the library's size as an
APK would carry it (stripped).
"""

import os
import re
import subprocess
import sys

PHONE_LIBRARIES = re.compile(
    r"lib(GLESv2|EGL|log|android|c|m|dl)\.so(\.\d+)?"
    # the runtimes of the toolchain, as the NDK's are when shared
    r"|libc\+\+_shared\.so|libstdc\+\+\.so\.6|libgcc_s\.so\.1"
    r"|ld-linux-(aarch64|armhf)\.so\.\d")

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


def stripped_size(strip, lib):
    import tempfile
    with tempfile.TemporaryDirectory() as d:
        out = os.path.join(d, "lib.so")
        subprocess.run([strip, "--strip-unneeded", "-o", out, lib], check=True)
        return os.path.getsize(out)


def main():
    lib, java_dir, tool = sys.argv[1:4]
    strip = sys.argv[4] if len(sys.argv) > 4 else None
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
    if strip:
        print(f"phone-check: {os.path.basename(lib)}: {os.path.getsize(lib) / 1e6:.2f} MB, "
              f"{stripped_size(strip, lib) / 1e6:.2f} MB stripped")
    return 0


if __name__ == "__main__":
    sys.exit(main())
