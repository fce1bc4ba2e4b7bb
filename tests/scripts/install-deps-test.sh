#!/usr/bin/env bash
# install-deps as a user without root and without sudo: it names the missing
# packages, prints the one apt-get line to run as root, installs nothing and fails.
# With nothing missing it succeeds quietly.
set -euo pipefail
script="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The script beside a package list of its own.
mkdir -p "$work/scripts" "$work/bin"
cp "$script" "$work/scripts/install-deps"
# A path with the tools the script uses, a user id that is not root, and no sudo;
# apt-get and sudo would record that they were called.
for tool in bash dpkg-query grep dirname cat; do
  ln -s "$(command -v "$tool")" "$work/bin/$tool"
done
printf '#!/bin/sh\n[ "$1" = -u ] && echo 1000 || echo user\n' > "$work/bin/id"
printf '#!/bin/sh\necho called >> "%s/apt-called"\n' "$work" > "$work/bin/apt-get"
chmod +x "$work/bin/id" "$work/bin/apt-get"
run() { env -i PATH="$work/bin" bash "$work/scripts/install-deps" > "$work/out" 2> "$work/err"; }
fail() { echo "FAIL: $*"; echo "--- stdout"; cat "$work/out"; echo "--- stderr"; cat "$work/err"; exit 1; }

installed="$(dpkg-query -W -f='${Package}\n' bash)"
printf '# a comment\n%s\nstorybook-no-such-package-1\n\nstorybook-no-such-package-2\n' "$installed" \
  > "$work/scripts/packages.txt"
if run; then fail "succeeded with packages missing"; fi
grep -q "missing: storybook-no-such-package-1 storybook-no-such-package-2$" "$work/err" || fail "missing packages not named"
grep -q "no sudo" "$work/err" || fail "the lack of sudo not said"
line="apt-get update && apt-get install -y --no-install-recommends storybook-no-such-package-1 storybook-no-such-package-2"
grep -qF "  $line" "$work/err" || fail "no command line to run as root"
grep -q "sudo: command not found" "$work/err" && fail "sudo was tried"
[[ ! -e "$work/apt-called" ]] || fail "apt-get ran"

# Everything there: nothing to say, success.
printf '%s\n' "$installed" > "$work/scripts/packages.txt"
run || fail "failed with nothing missing"
[[ ! -s "$work/out" && ! -s "$work/err" ]] || fail "spoke with nothing missing"
echo "ok"
