#!/usr/bin/python3
"""Runs a release build's shrinking over the app's Java classes with the keep
rules the Java side ships, and checks that what the native library reaches by
name is still there under its name.

    proguard-check.py CLASSES RULES OUT JAVA_SRC NATIVE_SRC...

CLASSES holds the compiled classes: the app's (com/...) and the platform's
stand-ins (android/, javax/), which are the library ProGuard links against,
as android.jar is for R8; the JDK's API comes from its ct.sym at release 8.
Classes under com/ovaleaf/bridgetest/ play the host app, whose own classes an
app build keeps (its activity through the manifest).

Reached by name: every native method of the Java sources under JAVA_SRC
(bound by class and method name), and every public static method of the
classes that the native sources (NATIVE_SRC folders, C++) name in slash form
("com/ovaleaf/..."). Each must keep its class, name and descriptor.

OUT gets the shrunk classes with the stand-ins beside them, for running the
JVM tests again over them. Prints what is missing and exits 1.
"""

import os
import re
import shutil
import subprocess
import sys
import zipfile

HOST_APP = "com/ovaleaf/bridgetest"
CLASS_NAME = re.compile(r'"(com/ovaleaf/[A-Za-z0-9_/$]+)"')
MEMBER = re.compile(r"^\s+(.*?)\b([\w$<>]+)\((.*)\)(?: throws [^;]*)?;\s*$")


def java_api(jdk, out):
    """The JDK's API at release 8, as class files ProGuard can read."""
    if os.path.isdir(out):
        return
    tmp = out + ".tmp"
    shutil.rmtree(tmp, ignore_errors=True)
    with zipfile.ZipFile(os.path.join(jdk, "lib", "ct.sym")) as z:
        for name in z.namelist():
            parts = name.split("/")
            if len(parts) < 3 or "8" not in parts[0] or not name.endswith(".sig"):
                continue
            rest = parts[1:]
            if "." in rest[0]:  # a module's folder
                rest = rest[1:]
            dest = os.path.join(tmp, *rest)[: -len(".sig")] + ".class"
            os.makedirs(os.path.dirname(dest), exist_ok=True)
            data = bytearray(z.read(name))
            data[6:8] = (52).to_bytes(2, "big")  # read as Java 8's (it is Java 8's API)
            with open(dest, "wb") as f:
                f.write(data)
    os.rename(tmp, out)


def javap(jdk, classpath, names):
    """{class: {(name, descriptor, is_static, is_public, is_native)}} of the classes found."""
    if not names:
        return {}
    r = subprocess.run([os.path.join(jdk, "bin", "javap"), "-p", "-s", "-cp", classpath,
                        *[n.replace("/", ".") for n in names]],
                       capture_output=True, text=True)
    members, cls, last = {}, None, None
    for line in r.stdout.splitlines():
        m = re.match(r"^(?:[\w ]+ )?(?:class|interface) ([\w.$]+)", line)
        if m and not line.startswith(" "):
            cls = m.group(1).replace(".", "/")
            members[cls] = set()
            continue
        d = re.match(r"^\s+descriptor: (\S+)", line)
        if d and last and cls:
            mods, name = last
            members[cls].add((name, d.group(1), "static" in mods, "public" in mods,
                              "native" in mods))
            last = None
            continue
        m = MEMBER.match(line)
        last = (m.group(1).split(), m.group(2)) if m and cls else None
    return members


def main():
    classes, rules, out, java_src = sys.argv[1:5]
    native_src = sys.argv[5:]
    jdk = os.path.dirname(os.path.dirname(os.path.realpath(shutil.which("javac"))))
    work = out + ".work"
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    program, library = os.path.join(work, "program"), os.path.join(work, "library")
    os.makedirs(program)
    os.makedirs(library)
    for top in os.listdir(classes):
        dest = library if top in ("android", "javax") else program
        shutil.copytree(os.path.join(classes, top), os.path.join(dest, top))
    api = os.path.join(os.path.dirname(out), "java8-api")
    java_api(jdk, api)

    host_rules = os.path.join(work, "host-app.pro")
    with open(host_rules, "w") as f:
        f.write(f"-keep class {HOST_APP.replace('/', '.')}.** {{ *; }}\n")
    shrunk = os.path.join(work, "shrunk")
    r = subprocess.run(["proguard", "-injars", program, "-outjars", shrunk,
                        "-libraryjars", library, "-libraryjars", api,
                        "-include", rules, "-include", host_rules, "-dontnote"],
                       capture_output=True, text=True)
    if r.returncode != 0:
        print(r.stdout + r.stderr)
        print("proguard-check: ProGuard failed")
        return 1

    # What the native side names: the classes, from its sources.
    named = set()
    for d in native_src:
        for root, _, files in os.walk(d):
            for f in files:
                if f.endswith((".cpp", ".h")):
                    with open(os.path.join(root, f), encoding="utf-8") as fh:
                        named.update(CLASS_NAME.findall(fh.read()))
    # Every class of the Java sources, for their natives.
    sources = set()
    for root, _, files in os.walk(java_src):
        for f in files:
            if f.endswith(".java"):
                sources.add(os.path.relpath(os.path.join(root, f), java_src)[: -len(".java")])
    unknown = sorted(n for n in named if n not in sources and not n.startswith(HOST_APP))
    before = javap(jdk, os.pathsep.join([program, library]), sorted(sources | named))
    after = javap(jdk, os.pathsep.join([shrunk, library]), sorted(sources | named))

    problems, reached = [], 0
    for n in unknown:
        problems.append(f"the native side names {n}, which no Java source declares")
    for cls in sorted(before):
        if cls.startswith(HOST_APP):
            continue
        wanted = [m for m in before[cls]
                  if m[4] or (cls in named and m[2] and m[3])]
        for m in sorted(wanted):
            reached += 1
            if cls not in after:
                problems.append(f"{cls} is gone or renamed (the library reaches {m[0]}{m[1]})")
            elif m not in after[cls]:
                problems.append(f"{cls}.{m[0]}{m[1]} is gone or renamed")
    if problems:
        for p in problems:
            print(f"proguard-check: {p}")
        return 1

    shutil.rmtree(out, ignore_errors=True)
    shutil.copytree(shrunk, out)
    shutil.copytree(os.path.join(library, "android"), os.path.join(out, "android"))
    shutil.copytree(os.path.join(library, "javax"), os.path.join(out, "javax"))
    shutil.rmtree(work, ignore_errors=True)
    print(f"proguard-check: {reached} methods the native library reaches by name, in "
          f"{len([c for c in before if not c.startswith(HOST_APP)])} classes, "
          "are kept under their names")
    return 0


if __name__ == "__main__":
    sys.exit(main())
