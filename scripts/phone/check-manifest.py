#!/usr/bin/python3
"""Packages the library's side of the manifest as an app build would (Debian's
aapt against the platform's framework resources) and checks what it says.

    check-manifest.py MANIFEST JAVA_SRC FRAMEWORK_RES OUT_APK [ABI=LIBRARY ...]

The placeholder ${storybookActivity} becomes a stand-in activity name, as the
app's manifestPlaceholders would make it. aapt must take the manifest; it
must ask for every permission the Java sources need (by what they use), name
a launchable activity, the API level 24, GL ES 2.0 and the <queries> that
make the recommended app visible to isAppInstalled from Android 11 on. The
libraries given go into the package under lib/ABI/. Prints what is wrong and
exits 1.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

ACTIVITY = "com.example.story.StoryActivity"
# What the Java side uses -> the permission it needs.
NEEDS = [
    (re.compile(r"\bHttpURLConnection\b|\bopenConnection\("), "android.permission.INTERNET"),
    (re.compile(r"\bgetActiveNetworkInfo\(|\bgetActiveNetwork\("), "android.permission.ACCESS_NETWORK_STATE"),
    (re.compile(r"\bgetExternalStoragePublicDirectory\("), "android.permission.WRITE_EXTERNAL_STORAGE"),
]


def aapt(*args):
    r = subprocess.run(["aapt", *args], capture_output=True, text=True)
    return r.returncode, r.stdout + r.stderr


def main():
    manifest, java_src, framework, apk = sys.argv[1:5]
    libs = [a.split("=", 1) for a in sys.argv[5:]]
    problems = []
    with tempfile.TemporaryDirectory() as d:
        with open(manifest, encoding="utf-8") as f:
            text = f.read()
        if "${storybookActivity}" not in text:
            problems.append("the activity is not the placeholder ${storybookActivity}")
        with open(os.path.join(d, "AndroidManifest.xml"), "w", encoding="utf-8") as f:
            f.write(text.replace("${storybookActivity}", ACTIVITY))
        code, out = aapt("package", "-f", "-M", os.path.join(d, "AndroidManifest.xml"),
                         "-I", framework, "-F", apk)
        if code != 0:
            print(out)
            print("check-manifest: aapt refused the manifest")
            return 1
        for abi, lib in libs:
            os.makedirs(os.path.join(d, "lib", abi))
            shutil.copy(lib, os.path.join(d, "lib", abi, "libstorybook.so"))
            r = subprocess.run(["aapt", "add", "-0", "so", os.path.abspath(apk),
                                f"lib/{abi}/libstorybook.so"], cwd=d, capture_output=True, text=True)
            if r.returncode != 0:
                problems.append(f"aapt could not add the {abi} library: {r.stderr.strip()}")

    _, badging = aapt("dump", "badging", apk)
    _, tree = aapt("dump", "xmltree", apk, "AndroidManifest.xml")
    _, listing = aapt("list", apk)
    asked = set(re.findall(r"^uses-permission: name='([^']+)'", badging, re.M))

    used = set()
    for root, _, files in os.walk(java_src):
        for f in files:
            if f.endswith(".java"):
                with open(os.path.join(root, f), encoding="utf-8") as fh:
                    code_text = fh.read()
                used.update(p for pattern, p in NEEDS if pattern.search(code_text))
    for p in sorted(used - asked):
        problems.append(f"the Java side needs {p}, which the manifest does not ask for")
    for p in sorted(asked - used - {"android.permission.READ_EXTERNAL_STORAGE"}):
        problems.append(f"the manifest asks for {p}, which nothing uses")
    if f"launchable-activity: name='{ACTIVITY}'" not in badging:
        problems.append("no launchable activity")
    if "sdkVersion:'24'" not in badging:
        problems.append("the minimum API level is not 24")
    if "uses-gl-es: '0x20000'" not in badging:
        problems.append("GL ES 2.0 is not required")
    queries = tree.split("E: queries", 1)
    if len(queries) < 2 or not re.search(r'android\.intent\.action\.MAIN".*android\.intent\.category\.LAUNCHER',
                                         queries[1].split("E: application", 1)[0], re.S):
        problems.append("no <queries> for the launcher apps (isAppInstalled sees none from Android 11)")
    for abi, _ in libs:
        if f"lib/{abi}/libstorybook.so" not in listing:
            problems.append(f"lib/{abi}/libstorybook.so is not in the package")

    if problems:
        for p in problems:
            print(f"check-manifest: {p}")
        return 1
    print(f"phone-check: the manifest packages with aapt: {', '.join(sorted(asked))}; "
          f"<queries> for launcher apps; libraries for {', '.join(a for a, _ in libs) or 'no ABI'}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
