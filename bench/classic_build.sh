#!/usr/bin/env bash
# The classic (legacy) site of the spring4d packages, written to disk, at 1 and at 8
# jobs, beside Free Pascal's fpdoc (Debian fpdoc, HTML output, -Mdelphi) over the units of
# the same source folders in the same run: median wall time and peak resident memory of
# RUNS runs, the pages written, then the ratio of our 8-job wall time to fpdoc's (target:
# at most 0.5) and the speed-up from 1 to 8 jobs (target: at least 4).
#
#   bash bench/classic_build.sh [CORPUS_DIR] [RUNS]      (defaults ../shared/corpus, 3)
#
# QUILLSTONE names another build (default build/bin/quillstone). Every run starts from an
# empty output folder, emptied before the timer starts, so the figures time the build
# alone. fpdoc is skipped, with a note, when it is not installed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
corpus=$(cd "${1:-$root/../shared/corpus}" && pwd)
runs=${2:-3}
exe=$(realpath "${QUILLSTONE:-$root/build/bin/quillstone}")
source "$root/bench/timing.bash"
site=$work/Output/Html

pages() { find "$1" -name '*.html' | wc -l; }
clear_site() { rm -rf "$site"; }
clear_fpdoc() { rm -rf "$work/fpdoc"; }

cd "$work"
bench --prepare clear_site "quillstone classic -j 1" accept_zero \
  "$exe" build -f html -q -j 1 --manifest-path "$work/Spring4D.qsproj"
one=$(last_wall)
bench --prepare clear_site "quillstone classic -j 8" accept_zero \
  "$exe" build -f html -q -j 8 --manifest-path "$work/Spring4D.qsproj"
eight=$(last_wall)
echo "quillstone pages: $(pages "$site") (themes/legacy: $(find "$site/themes/legacy" -type f | wc -l) files)"
awk -v a="$one" -v b="$eight" 'BEGIN { printf "quillstone -j 1 / -j 8 wall time: %.2fx (target at least 4)\n", a / b }'

if ! command -v fpdoc >/dev/null; then
  echo "fpdoc is not installed (Debian package fpdoc): no comparison"
  exit 0
fi
fpdoc_inputs "$corpus/spring4d/Source"
accept_fpdoc() { [ "$1" -eq 0 ]; }
bench --prepare clear_fpdoc "fpdoc (${#inputs[@]} units)" accept_fpdoc \
  fpdoc --package=spring4d --format=html --output="$work/fpdoc" "${inputs[@]}"
theirs=$(last_wall)
echo "fpdoc pages: $(pages "$work/fpdoc")"
awk -v a="$eight" -v b="$theirs" 'BEGIN { printf "quillstone -j 8 / fpdoc wall time: %.2f (target at most 0.50)\n", a / b }'
