#!/usr/bin/env bash
# Times `quillstone check` at one job and at many: over the spring4d packages of the
# corpus, then over COPIES copies of the spring4d folder (each copy's six packages named in
# one generated documentation project, so no two projects share a file). Prints the
# minimum wall time and the peak resident memory of RUNS runs of each, the speed-up of
# the many-job run over the one-job run, and the load average before each group of runs
# (the machine may be shared: compare figures taken at a similar load).
#
#   bash bench/check_jobs.sh [CORPUS_DIR] [RUNS] [COPIES] [JOBS]   (defaults ../shared/corpus, 3, 8, 8)
#
# QUILLSTONE names another build (default build/bin/quillstone). Needs GNU time
# (/usr/bin/time).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
corpus=$(cd "${1:-$root/../shared/corpus}" && pwd)
runs=${2:-3}
copies=${3:-8}
jobs=${4:-8}
exe=$(realpath "${QUILLSTONE:-$root/build/bin/quillstone}")
[ -x /usr/bin/time ] || { echo "check_jobs.sh: needs GNU time (/usr/bin/time)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
manifest=$root/quillstone/src/cli/tests/corpus/Spring4D.qsproj

# The documentation project of the tests with its <Sources> replaced by the lines of $2.
write_manifest() {
  local out=$1 sources=$2
  awk -v sources="$sources" '
    /<Sources>/ { print; while ((getline line < sources) > 0) print line; skip = 1; next }
    /<\/Sources>/ { skip = 0 }
    !skip' "$manifest" >"$out"
}

packages=$(sed -n 's#.*<Source>.*\\\([^\\]*\.dpk\)</Source>.*#\1#p' "$manifest")

# The corpus's packages, by absolute path.
for p in $packages; do echo "    <Source>$corpus/spring4d/Packages/Delphi11/$p</Source>"; done >"$work/one.sources"
write_manifest "$work/Spring4D.qsproj" "$work/one.sources"

# COPIES copies of the spring4d folder, the packages of each named once.
for i in $(seq "$copies"); do
  mkdir -p "$work/copies/c$i"
  cp -r "$corpus/spring4d" "$work/copies/c$i/"
  for p in $packages; do echo "    <Source>c$i\\spring4d\\Packages\\Delphi11\\$p</Source>"; done
done >"$work/copies.sources"
write_manifest "$work/copies/Copies.qsproj" "$work/copies.sources"

# RUNS runs of one check; prints "min_wall_seconds max_peak_kib".
timed() {
  local manifest=$1 j=$2 status
  for _ in $(seq "$runs"); do
    status=0
    /usr/bin/time -f '%e %M' -o "$work/time" "$exe" check -q -j "$j" --manifest-path "$manifest" \
      >/dev/null 2>"$work/err" || status=$?
    # check exits 1 when it found documentation problems (the corpus has some).
    if [ "$status" -gt 1 ] || ! tail -n 1 "$work/err" | grep -qE '^Error: [0-9]+ errors found\.$'; then
      tail -n 5 "$work/err" >&2
      echo "check_jobs.sh: quillstone check -j $j ended with status $status" >&2
      return 1
    fi
    tail -n 1 "$work/time"
  done | awk 'NR == 1 || $1 < w { w = $1 } $2 > m { m = $2 } END { print w, m }'
}

measure() {
  local label=$1 manifest=$2 one many
  echo "$label: load average $(cut -d' ' -f1-3 /proc/loadavg)"
  read -r w1 m1 < <(timed "$manifest" 1)
  read -r wn mn < <(timed "$manifest" "$jobs")
  awk -v l="$label" -v j="$jobs" -v w1="$w1" -v m1="$m1" -v wn="$wn" -v mn="$mn" 'BEGIN {
    printf "  -j 1   wall %7.2f s   peak RSS %6.0f MiB\n", w1, m1 / 1024
    printf "  -j %-3d wall %7.2f s   peak RSS %6.0f MiB   speed-up %.2fx\n", j, wn, mn / 1024, (wn > 0 ? w1 / wn : 0) }'
}

measure "Spring4D" "$work/Spring4D.qsproj"
measure "$copies copies of Spring4D" "$work/copies/Copies.qsproj"
