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
    echo "$(cat "$work/time" | tail -n 1) $status"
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
    # check exits 1 when it found documentation problems; anything else is a failure.
    if [ "$status" -gt 1 ]; then
      tail -n 5 "$work/err" >&2
      echo "$name: exit status $status" >&2
      return 1
    fi
    echo "$wall" >>"$work/walls"
    echo "$rss" >>"$work/rss"
  done
  local rss_text="peak RSS unknown (no /usr/bin/time)"
  [ -x /usr/bin/time ] && rss_text="peak RSS $(median <"$work/rss" | awk '{ printf "%.0f", $1 / 1024 }') MiB"
  printf '%-24s wall %6.2f s (median of %s)   %s\n' "$name" "$(median <"$work/walls")" "$runs" "$rss_text"
}

bench "quillstone check" "$exe" check -q --manifest-path "$work/Spring4D.qsproj"
if "$probe" --help 2>&1 | grep -qw sema; then
  bench "kestrine-probe sema" "$probe" sema --group "$group" --config Release --platform Win32
else
  echo "kestrine-probe sema: not in this build of the probe"
fi
