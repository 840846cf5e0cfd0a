#!/usr/bin/env bash
# Times `quillstone check` over the spring4d packages next to `kestrine-probe sema` over
# the same group (Delphi 11, Release, Win32): wall time and peak resident memory of each
# run, then the median of the runs.
#
#   bash bench/check_corpus.sh [CORPUS_DIR] [RUNS]      (defaults ../shared/corpus, 3)
#
# QUILLSTONE and KESTRINE_PROBE name other builds (default build/bin). Needs GNU time
# (/usr/bin/time) for the memory figure; without it only wall times are shown.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
corpus=$(cd "${1:-$root/../shared/corpus}" && pwd)
runs=${2:-3}
exe=$(realpath "${QUILLSTONE:-$root/build/bin/quillstone}")
probe=$(realpath "${KESTRINE_PROBE:-$root/build/bin/kestrine-probe}")
group=$corpus/spring4d/Packages/Delphi11/Spring4D.groupproj

source "$root/bench/timing.bash"
# check exits 1 when it found documentation problems; anything else is a failure.
accept_check() { [ "$1" -le 1 ]; }

bench "quillstone check" accept_check "$exe" check -q --manifest-path "$work/Spring4D.qsproj"
if "$probe" --help 2>&1 | grep -qw sema; then
  bench "kestrine-probe sema" accept_check "$probe" sema --group "$group" --config Release --platform Win32
else
  echo "kestrine-probe sema: not in this build of the probe"
fi
