#!/usr/bin/env bash
# MSBuild reading on the spring4d packages: every .groupproj and .dproj loads and
# evaluates without a warning, and Spring.Base (Delphi 11) for Release/Win32 evaluates
# to its golden. $1 is the corpus folder; KESTRINE_PROBE names another build of the probe.
set -euo pipefail
corpus=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
probe=${KESTRINE_PROBE:-$root/build/bin/kestrine-probe}
[ -x "$probe" ] || { echo "msbuild.sh: $probe is not built" >&2; exit 1; }
probe=$(realpath "$probe")
golden=$root/lib/kestrine/msbuild/tests/corpus/spring_base_delphi11_release_win32.json

"$probe" msbuild scan "$corpus/spring4d/Packages"
cd "$corpus/spring4d"
"$probe" msbuild eval --config Release --platform Win32 'Packages\Delphi11\Spring.Base.dproj' |
  diff -u "$golden" -
echo "msbuild corpus check passed"
