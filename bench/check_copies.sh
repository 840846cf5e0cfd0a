#!/usr/bin/env bash
# Times `quillstone check` over many projects: a documentation project that names the
# bundled sample's two projects COPIES times, then one whose sources are COPIES copies of
# the sample folder (the same projects under distinct paths, so nothing is the same file).
# Prints wall time and peak resident memory of each run, and what each project added
# over the check of the sample alone.
#
#   bash bench/check_copies.sh [COPIES]          (default 1000)
#
# QUILLSTONE names another build (default build/bin/quillstone). Needs GNU time
# (/usr/bin/time).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
copies=${1:-1000}
exe=$(realpath "${QUILLSTONE:-$root/build/bin/quillstone}")
sample=$root/examples/sample
[ -x /usr/bin/time ] || { echo "check_copies.sh: needs GNU time (/usr/bin/time)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Writes the sample's documentation project to $1 with the content of its <Sources>
# element replaced by the lines of $work/sources.
write_manifest() {
  local out=$1
  awk -v sources="$work/sources" '
    /<Sources>/ { print; while ((getline line < sources) > 0) print line; skip = 1; next }
    /<\/Sources>/ { skip = 0 }
    !skip' "$sample/Sample.qsproj" >"$out"
}

# One run: prints its wall time and peak RSS and, past the first run (the sample alone,
# kept in BASE_WALL and BASE_RSS), what each project added to them.
measure() {
  local label=$1 manifest=$2 projects=$3 status=0
  /usr/bin/time -f '%e %M' -o "$work/time" "$exe" check -q --manifest-path "$manifest" \
    >/dev/null 2>"$work/err" || status=$?
  # check exits 1 when it found documentation problems (the sample has some).
  if [ "$status" -gt 1 ] || ! tail -n 1 "$work/err" | grep -qE '^Error: [0-9]+ errors found\.$'; then
    tail -n 5 "$work/err" >&2
    echo "check_copies.sh: $label: quillstone check ended with status $status" >&2
    return 1
  fi
  read -r wall rss < <(tail -n 1 "$work/time")
  [ -n "${BASE_RSS:-}" ] || { BASE_WALL=$wall BASE_RSS=$rss; }
  awk -v label="$label" -v n="$projects" -v wall="$wall" -v rss="$rss" -v bw="$BASE_WALL" -v br="$BASE_RSS" 'BEGIN {
    printf "%-22s %6d projects   wall %7.2f s   peak RSS %6.0f MiB", label, n, wall, rss / 1024
    if (n > 2) printf "   per added project: %.2f ms, %.1f KiB", (wall - bw) * 1000 / (n - 2), (rss - br) / (n - 2)
    printf "\n" }'
}

measure "the sample" "$sample/Sample.qsproj" 2

# The same two projects named COPIES times.
mkdir -p "$work/same"
cp -r "$sample/." "$work/same/"
for _ in $(seq "$copies"); do
  printf '    <Source>AcmeCore.dpk</Source>\n    <Source>SampleApp.dpr</Source>\n'
done >"$work/sources"
write_manifest "$work/same/Many.qsproj"
measure "same sources" "$work/same/Many.qsproj" $((2 * copies))

# COPIES copies of the sample folder, each named once.
mkdir -p "$work/copies"
for i in $(seq "$copies"); do
  mkdir "$work/copies/c$i"
  cp -r "$sample/Source" "$sample"/*.dpk "$sample"/*.dpr "$sample"/*.dproj "$work/copies/c$i/"
  printf '    <Source>c%s\\AcmeCore.dpk</Source>\n    <Source>c%s\\SampleApp.dpr</Source>\n' "$i" "$i"
done >"$work/sources"
write_manifest "$work/copies/Many.qsproj"
measure "copies of the folder" "$work/copies/Many.qsproj" $((2 * copies))
