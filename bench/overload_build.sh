#!/usr/bin/env bash
# Times `quillstone build` of one class whose routine has N overloads, in both themes:
# the classic theme writes a page per overload, the learn theme one page that lists them
# all with an anchor each. Prints wall time, time per overload and peak resident memory
# of each run, then per theme the ratio of the largest time per overload to the smallest;
# the build is linear when that ratio stays within 2 (exit status 1 when it does not).
# The time per overload leaves out the fixed cost of a build (the theme's files, the
# project's other pages): the wall time of the same build with one overload.
#
#   bash bench/overload_build.sh [N...]      (default 1000 10000 50000)
#
# Every figure is the median of RUNS runs (default 3).
# Each overload takes five parameters of sixteen predefined types, so every signature
# (and every classic page name) differs. QUILLSTONE names another build (default
# build/bin/quillstone). Needs GNU time (/usr/bin/time) and python3.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exe=$(realpath "${QUILLSTONE:-$root/build/bin/quillstone}")
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 10000 50000)
[ -x /usr/bin/time ] || { echo "overload_build.sh: needs GNU time (/usr/bin/time)" >&2; exit 1; }
max_ratio=2
runs=${RUNS:-3}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
awk '/<Sources>/ { print "  <Sources><Source>App.dpr</Source></Sources>"; skip = 1; next }
     /<\/Sources>/ { skip = 0; next }
     !skip' "$root/examples/sample/Sample.qsproj" >"$work/Overloads.qsproj"
printf "program App;\nuses Many in 'Many.pas';\nbegin\nend.\n" >"$work/App.dpr"

# Writes Many.pas with $1 overloads of TMany.P, each with a summary.
write_unit() {
  python3 - "$1" >"$work/Many.pas" <<'PY'
import sys
n = int(sys.argv[1])
types = ['Integer', 'string', 'Double', 'Boolean', 'Char', 'Byte', 'Word', 'Int64', 'Cardinal',
         'ShortInt', 'SmallInt', 'Single', 'Extended', 'Currency', 'Variant', 'Pointer']
assert n <= len(types) ** 5
print("unit Many;\ninterface\ntype\n  TMany = class\n  public")
for i in range(n):
    params = "; ".join(f"A{k}: {types[(i >> (4 * k)) & 15]}" for k in range(5))
    print(f"    /// <summary>Overload {i}.</summary>\n    procedure P({params}); overload;")
print("  end;\nimplementation\nend.")
PY
}

# `run_build THEME`: the build of the current Many.pas, $runs times; sets `wall` and `rss`
# to the medians.
run_build() {
  local status walls=() rsses=() w r
  for _ in $(seq "$runs"); do
    rm -rf "$work/Output"
    status=0
    (cd "$work" && /usr/bin/time -f '%e %M' -o "$work/time" "$exe" build -f html --theme "$1" -q \
      --manifest-path Overloads.qsproj >/dev/null 2>"$work/err") || status=$?
    if [ "$status" -ne 0 ]; then
      tail -n 5 "$work/err" >&2
      echo "overload_build.sh: $1 build: exit status $status" >&2
      exit 1
    fi
    read -r w r < <(tail -n 1 "$work/time")
    walls+=("$w")
    rsses+=("$r")
  done
  wall=$(printf '%s\n' "${walls[@]}" | median)
  rss=$(printf '%s\n' "${rsses[@]}" | median)
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -A fixed smallest largest
write_unit 1
for theme in legacy learn; do
  run_build "$theme"
  fixed[$theme]=$wall
  echo "$theme: fixed cost (one overload) ${wall} s"
done

printf '%-7s %8s %9s %14s %12s\n' theme N wall_s us_per_overload peak_rss_kb
for n in "${sizes[@]}"; do
  write_unit "$n"
  for theme in legacy learn; do
    run_build "$theme"
    per=$(awk -v w="$wall" -v f="${fixed[$theme]}" -v n="$n" 'BEGIN { printf "%.1f", (w - f) * 1e6 / n }')
    printf '%-7s %8s %9s %14s %12s\n' "$theme" "$n" "$wall" "$per" "$rss"
    smallest[$theme]=$(awk -v a="${smallest[$theme]:-$per}" -v b="$per" 'BEGIN { print (b < a) ? b : a }')
    largest[$theme]=$(awk -v a="${largest[$theme]:-$per}" -v b="$per" 'BEGIN { print (b > a) ? b : a }')
  done
done

status=0
for theme in legacy learn; do
  ratio=$(awk -v a="${largest[$theme]}" -v b="${smallest[$theme]}" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }')
  verdict=ok
  awk -v r="$ratio" -v m="$max_ratio" 'BEGIN { exit !(r > m) }' && { verdict="NOT LINEAR"; status=1; }
  echo "$theme: time per overload, largest / smallest = $ratio (at most $max_ratio): $verdict"
done
exit $status
