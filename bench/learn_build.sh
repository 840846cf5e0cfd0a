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

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sed "s#<Source>[.\\\\]*shared\\\\corpus\\\\#<Source>$corpus/#" \
  "$root/quillstone/src/cli/tests/corpus/Spring4D.qsproj" >"$work/Spring4D.qsproj"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# bench NAME OUTPUT_DIR COMMAND...: removes OUTPUT_DIR before each run; prints one line
# and leaves the median wall time in $work/last.
bench() {
  local name=$1 out=$2
  shift 2
  : >"$work/walls"
  : >"$work/rss"
  for _ in $(seq "$runs"); do
    rm -rf "$out"
    if ! /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>"$work/err"; then
      tail -n 5 "$work/err" >&2
      echo "$name failed" >&2
      return 1
    fi
    read -r wall rss <"$work/time"
    echo "$wall" >>"$work/walls"
    echo "$rss" >>"$work/rss"
  done
  local wall pages
  wall=$(median <"$work/walls")
  pages=$(find "$out" -name '*.html' | wc -l)
  echo "$wall" >"$work/last"
  printf '%-26s wall %6.2f s  %6d pages  %8.0f pages/s  peak RSS %4.0f MiB\n' "$name" "$wall" "$pages" \
    "$(awk -v p="$pages" -v w="$wall" 'BEGIN { print (w > 0) ? p / w : 0 }')" \
    "$(median <"$work/rss" | awk '{ print $1 / 1024 }')"
}

cd "$work"
bench "quillstone learn -j 1" "$work/Output/Html" "$exe" build --theme learn -f html -q -j 1
bench "quillstone learn -j 8" "$work/Output/Html" "$exe" build --theme learn -f html -q -j 8
ours=$(cat "$work/last")

if ! command -v fpdoc >/dev/null; then
  echo "fpdoc is not installed (Debian package fpdoc): no comparison"
  exit 0
fi
inputs=()
while IFS= read -r unit; do
  inputs+=("--input=-Mdelphi -Fi$corpus/spring4d/Source $unit")
done < <(find "$corpus/spring4d/Source" -name '*.pas' | sort)
bench "fpdoc (${#inputs[@]} units)" "$work/fpdoc" fpdoc --package=spring4d --format=html --output="$work/fpdoc" "${inputs[@]}"
theirs=$(cat "$work/last")
awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "quillstone -j 8 / fpdoc wall time: %.2f (target below 0.20)\n", a / b }'
