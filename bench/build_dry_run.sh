#!/usr/bin/env bash
# Times `quillstone build --dry-run` over the spring4d packages with 1, 2 and 8 jobs:
# wall time and peak resident memory of each run, then the median of the runs. A dry run
# analyses every unit, builds the table of contents and goes through the renderers
# without writing a file.
#
#   bash bench/build_dry_run.sh [CORPUS_DIR] [RUNS]      (defaults ../shared/corpus, 3)
#
# QUILLSTONE names another build (default build/bin/quillstone). Needs GNU time
# (/usr/bin/time) for the memory figure; without it only wall times are shown. Until the
# HTML renderers are part of the program a build ends with status 1 after the analysis,
# naming the missing renderer; that counts as a run, any other status as a failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
corpus=$(cd "${1:-$root/../shared/corpus}" && pwd)
runs=${2:-3}
exe=$(realpath "${QUILLSTONE:-$root/build/bin/quillstone}")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The documentation project of the tests, its sources pointed at this corpus.
sed "s#<Source>[.\\\\]*shared\\\\corpus\\\\#<Source>$corpus/#" \
  "$root/quillstone/src/cli/tests/corpus/Spring4D.qsproj" >"$work/Spring4D.qsproj"

# One timed run: prints "wall_seconds peak_kib exit_status".
timed() {
  local status=0
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>"$work/err" || status=$?
    echo "$(tail -n 1 "$work/time") $status"
  else
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>"$work/err" || status=$?
    end=$(date +%s%N)
    echo "$(awk -v ns=$((end - start)) 'BEGIN { printf "%.2f", ns / 1e9 }') - $status"
  fi
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

bench() {
  local name=$1
  shift
  : >"$work/walls"
  : >"$work/rss"
  for _ in $(seq "$runs"); do
    read -r wall rss status < <(timed "$@")
    if [ "$status" -gt 1 ] || { [ "$status" -eq 1 ] && ! grep -q "not available in this build" "$work/err"; }; then
      tail -n 5 "$work/err" >&2
      echo "$name: exit status $status" >&2
      return 1
    fi
    echo "$wall" >>"$work/walls"
    echo "$rss" >>"$work/rss"
  done
  local rss_text="peak RSS unknown (no /usr/bin/time)"
  [ -x /usr/bin/time ] && rss_text="peak RSS $(median <"$work/rss" | awk '{ printf "%.0f", $1 / 1024 }') MiB"
  printf '%-30s wall %6.2f s (median of %s)   %s\n' "$name" "$(median <"$work/walls")" "$runs" "$rss_text"
}

for jobs in 1 2 8; do
  bench "quillstone build --dry-run -j $jobs" "$exe" build --dry-run -q -j "$jobs" --manifest-path "$work/Spring4D.qsproj"
done
# A dry run writes nothing: the output folder of the project must not have appeared.
if [ -e "$work/Output" ]; then
  echo "build --dry-run wrote $work/Output" >&2
  exit 1
fi
