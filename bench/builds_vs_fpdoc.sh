#!/usr/bin/env bash
# The classic and the learn site of the spring4d packages, written to disk, beside Free
# Pascal's fpdoc (Debian fpdoc, HTML output, -Mdelphi) over the units of the same source
# folders, in one run: the commands take turns RUNS times, each from an empty output
# folder (emptied before the timer starts; the sites go below /tmp), and print their median wall times; then each
# theme's wall against fpdoc's.
#
#   bash bench/builds_vs_fpdoc.sh [CORPUS_DIR] [RUNS]      (defaults ../shared/corpus, 5)
#
# QUILLSTONE names the build to time (default build/bin/quillstone); QUILLSTONE_BASE, when
# set, names a second build (say, of an earlier commit) that takes its turns beside the
# first in the same run, so that both meet the same machine load, and the change of each
# theme's wall from it is printed. JOBS is the -j of every quillstone build (default 8).
# Pin the run to fixed cores (taskset) for figures that compare. Needs fpdoc.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
corpus=$(cd "${1:-$root/../shared/corpus}" && pwd)
runs=${2:-5}
jobs=${JOBS:-8}
exe=$(realpath "${QUILLSTONE:-$root/build/bin/quillstone}")
base=${QUILLSTONE_BASE:+$(realpath "$QUILLSTONE_BASE")}
for program in "$exe" ${base:+"$base"}; do
  [ -x "$program" ] || { echo "$program is not built" >&2; exit 2; }
done
command -v fpdoc >/dev/null || { echo "fpdoc is not installed (Debian package fpdoc)" >&2; exit 2; }
source "$root/bench/timing.bash"
# The sites go to a short folder, so that builds whose page names once counted the whole
# path against a limit of 260 bytes can be timed as a base too.
out=$(mktemp -d /tmp/qs.XXXX)
trap 'rm -rf "$work" "$out"' EXIT
sed -i "s#<OutputDirectory>.*</OutputDirectory>#<OutputDirectory>$out/Html</OutputDirectory>#" "$work/Spring4D.qsproj"
fpdoc_inputs "$corpus/spring4d/Source"

names=() cmds=()
# `add NAME CMD...`: one more command to take turns; its words are kept in the array cmdN.
add() {
  local i=${#names[@]}
  names+=("$1")
  shift
  declare -g -a "cmd$i"
  declare -n cmd=cmd$i
  cmd=("$@")
}
for theme in legacy learn; do
  label=$theme
  [ "$theme" = legacy ] && label=classic
  add "$label" "$exe" build --theme $theme -f html -q -j "$jobs" --manifest-path "$work/Spring4D.qsproj"
  [ -z "$base" ] || add "$label (base)" "$base" build --theme $theme -f html -q -j "$jobs" --manifest-path "$work/Spring4D.qsproj"
done
add "fpdoc (${#inputs[@]} units)" fpdoc --package=spring4d --format=html --output="$work/fpdoc" "${inputs[@]}"
fpdoc_index=$((${#names[@]} - 1))

for _ in $(seq "$runs"); do
  for i in "${!names[@]}"; do
    rm -rf "$out/Html" "$work/fpdoc"
    declare -n cmd=cmd$i
    read -r wall _ status < <(timed "${cmd[@]}")
    if [ "$status" -ne 0 ]; then
      tail -n 5 "$work/err" >&2
      echo "${names[$i]}: exit status $status" >&2
      exit 1
    fi
    echo "$wall" >>"$work/walls.$i"
    cat "$work/cpu" >>"$work/cpus.$i"
  done
done

declare -A walls
for i in "${!names[@]}"; do
  walls[${names[$i]}]=$(median <"$work/walls.$i")
  printf '%-30s wall %6.3f s, CPU %6.2f s (medians of %s)\n' "${names[$i]}" "${walls[${names[$i]}]}" \
    "$(median <"$work/cpus.$i")" "$runs"
done
theirs=$(median <"$work/walls.$fpdoc_index")
for label in classic learn; do
  if [ -z "$base" ]; then
    awk -v t="$label" -v a="${walls[$label]}" -v f="$theirs" 'BEGIN { printf "%s -j %s / fpdoc wall: %.3f\n", t, '"$jobs"', a / f }'
  else
    # The change is also the median of each turn's own ratio, which load that drifts
    # between turns moves less.
    i=$(printf '%s\n' "${names[@]}" | grep -nx "$label" | cut -d: -f1)
    paired=$(paste "$work/walls.$((i - 1))" "$work/walls.$i" | awk '{ print $1 / $2 }' | median)
    awk -v t="$label" -v a="${walls[$label]}" -v b="${walls[$label (base)]}" -v f="$theirs" -v p="$paired" 'BEGIN {
      printf "%s -j %s / fpdoc wall: %.3f (base %.3f), %+.1f%% from the base (turn by turn: %+.1f%%)\n",
        t, '"$jobs"', a / f, b / f, (a / b - 1) * 100, (p - 1) * 100 }'
  fi
done
