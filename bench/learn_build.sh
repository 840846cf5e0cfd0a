#!/usr/bin/env bash
# The learn-theme site of the spring4d packages, written to disk, at 1 and at 8 jobs,
# beside Free Pascal's fpdoc (Debian fpdoc, HTML output, -Mdelphi) over the units of the
# same source folders in the same run: wall time, pages per second and peak resident
# memory (medians of RUNS runs), then the ratio of our 8-job wall time to fpdoc's.
#
#   bash bench/learn_build.sh [CORPUS_DIR] [RUNS]      (defaults ../shared/corpus, 3)
#
# QUILLSTONE names another build (default build/bin/quillstone). Needs GNU time
# (/usr/bin/time). fpdoc is skipped, with a note, when it is not installed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
corpus=$(cd "${1:-$root/../shared/corpus}" && pwd)
runs=${2:-3}
exe=$(realpath "${QUILLSTONE:-$root/build/bin/quillstone}")
[ -x /usr/bin/time ] || { echo "GNU time (/usr/bin/time) is needed" >&2; exit 2; }

source "$root/bench/timing.bash"

clear_site() { rm -rf "$work/Output/Html"; }
clear_fpdoc() { rm -rf "$work/fpdoc"; }
# `throughput DIR WALL`: the pages below DIR and the pages per second at WALL seconds.
throughput() {
  local pages
  pages=$(find "$1" -name '*.html' | wc -l)
  awk -v p="$pages" -v w="$2" 'BEGIN { printf "  %d pages, %.0f pages/s\n", p, (w > 0) ? p / w : 0 }'
}

cd "$work"
bench --prepare clear_site "quillstone learn -j 1" accept_zero "$exe" build --theme learn -f html -q -j 1
throughput "$work/Output/Html" "$(last_wall)"
bench --prepare clear_site "quillstone learn -j 8" accept_zero "$exe" build --theme learn -f html -q -j 8
ours=$(last_wall)
throughput "$work/Output/Html" "$ours"

if ! command -v fpdoc >/dev/null; then
  echo "fpdoc is not installed (Debian package fpdoc): no comparison"
  exit 0
fi
fpdoc_inputs "$corpus/spring4d/Source"
bench --prepare clear_fpdoc "fpdoc (${#inputs[@]} units)" accept_zero \
  fpdoc --package=spring4d --format=html --output="$work/fpdoc" "${inputs[@]}"
theirs=$(last_wall)
throughput "$work/fpdoc" "$theirs"
awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "quillstone -j 8 / fpdoc wall time: %.2f (target below 0.20)\n", a / b }'
