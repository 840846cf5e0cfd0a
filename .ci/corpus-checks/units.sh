#!/usr/bin/env bash
# Unit resolution on the spring4d project group (Delphi 11, Release, Win32): every unit
# that a package lists or that its units use resolves to its file, except units outside
# the corpus (the Delphi RTL, VCL and Windows units, whose names do not start with
# "Spring"). A project of the group whose file the corpus leaves out is reported and
# skipped. $1 is the corpus folder; KESTRINE_PROBE names another build of the probe.
set -euo pipefail
corpus=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
probe=${KESTRINE_PROBE:-$root/build/bin/kestrine-probe}
[ -x "$probe" ] || { echo "units.sh: $probe is not built" >&2; exit 1; }
probe=$(realpath "$probe")

out=$(mktemp)
trap 'rm -f "$out"' EXIT
cd "$corpus/spring4d"
status=0
"$probe" units --group Packages/Delphi11/Spring4D.groupproj --config Release --platform Win32 >"$out" 2>&1 || status=$?
if [ "$status" -gt 1 ]; then
  cat "$out"
  echo "units.sh: the probe failed with status $status" >&2
  exit 1
fi
fail=0
# Only project files that the corpus does not ship may fail to load.
if grep '^error:' "$out" | grep -v 'No such file or directory'; then fail=1; fi
# The six packages load.
if [ "$(grep -c '^project ' "$out")" -ne 6 ]; then
  echo "units.sh: expected the 6 packages of the group" >&2
  fail=1
fi
# No unit of the library is missing.
if grep -iE '^  missing Spring' "$out"; then fail=1; fi
# Each resolved file exists and is named after its unit.
while read -r _ name _ path _; do
  file=$(basename "$path")
  if [ ! -f "$path" ] || [ "${file,,}" != "${name,,}.pas" ]; then
    echo "units.sh: $name resolved to $path" >&2
    fail=1
  fi
done < <(grep '^  unit ' "$out")
if [ "$fail" -ne 0 ]; then
  echo "units.sh: unit resolution failed on the corpus" >&2
  exit 1
fi
tail -n 1 "$out"
echo "units corpus check passed"
