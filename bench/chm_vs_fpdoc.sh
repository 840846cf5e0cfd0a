#!/usr/bin/env bash
# The CHM of the spring4d packages beside fpdoc's CHM of the same units, in one run:
# `quillstone build` of the classic and of the learn theme, each once with its HTML
# output alone and once with a CHM output added (the tests' Spring4D.qsproj; our
# libexec/quillstone/hhc compiles it with our own writer, or with chmcmd when
# QUILLSTONE_CHM_WRITER=chmcmd is set), and Free Pascal's fpdoc writing a
# CHM (--format=chm, -Mdelphi) of the units of the same source folders. The five
# commands take turns RUNS times, each from an empty output folder (emptied before the
# timer starts), and print their median wall times; then, per theme, our HTML + CHM
# wall against fpdoc's (target: at most 1) and the CHM step (HTML + CHM less HTML
# alone) against the HTML build (target: under 3).
#
#   bash bench/chm_vs_fpdoc.sh [CORPUS_DIR] [RUNS]      (defaults ../shared/corpus, 3)
#
# QUILLSTONE names another build (default build/bin/quillstone). Needs fpdoc (Debian
# fpdoc), and chmcmd (Debian fp-utils) for QUILLSTONE_CHM_WRITER=chmcmd.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
corpus=$(cd "${1:-$root/../shared/corpus}" && pwd)
runs=${2:-3}
exe=$(realpath "${QUILLSTONE:-$root/build/bin/quillstone}")
tools=(fpdoc)
[ "${QUILLSTONE_CHM_WRITER:-}" != chmcmd ] || tools+=(chmcmd)
for tool in "${tools[@]}"; do
  command -v $tool >/dev/null || { echo "$tool is not installed (Debian packages fp-utils, fpdoc)" >&2; exit 2; }
done
source "$root/bench/timing.bash"
html=$work/Spring4D.qsproj chm=$work/Spring4D-chm.qsproj
sed 's#</Outputs>#  <Output Type="CHM">\n      <Active>true</Active>\n      <OutputFileName>Output\\Chm\\Spring4D.chm</OutputFileName>\n    </Output>\n  </Outputs>#' \
  "$html" >"$chm"
unset QUILLSTONE_HHC_TOOL
fpdoc_inputs "$corpus/spring4d/Source"

names=("classic HTML" "classic HTML + CHM" "learn HTML" "learn HTML + CHM" "fpdoc CHM (${#inputs[@]} units)")
cmd0=("$exe" build --theme legacy -q -j 8 --manifest-path "$html")
cmd1=("$exe" build --theme legacy -q -j 8 --manifest-path "$chm")
cmd2=("$exe" build --theme learn -q -j 8 --manifest-path "$html")
cmd3=("$exe" build --theme learn -q -j 8 --manifest-path "$chm")
cmd4=(fpdoc --package=spring4d --format=chm --output="$work/fpdoc/spring4d.chm" "${inputs[@]}")
declare -A sizes
for _ in $(seq "$runs"); do
  for i in "${!names[@]}"; do
    rm -rf "$work/Output" "$work/fpdoc" && mkdir -p "$work/fpdoc"
    declare -n cmd=cmd$i
    read -r wall _ status < <(timed "${cmd[@]}")
    if [ "$status" -ne 0 ]; then
      tail -n 5 "$work/err" >&2
      echo "${names[$i]}: exit status $status" >&2
      exit 1
    fi
    echo "$wall" >>"$work/walls.$i"
    for f in "$work/Output/Chm/Spring4D.chm" "$work/fpdoc/spring4d.chm"; do
      [ -f "$f" ] && sizes[$i]=$(stat -c %s "$f")
    done
  done
done
for i in "${!names[@]}"; do
  printf '%-30s wall %6.2f s (median of %s)%s\n' "${names[$i]}" "$(median <"$work/walls.$i")" "$runs" \
    "${sizes[$i]:+   CHM ${sizes[$i]} bytes}"
done
theirs=$(median <"$work/walls.4")
for pair in "classic 0 1" "learn 2 3"; do
  read -r theme a b <<<"$pair"
  awk -v theme="$theme" -v h="$(median <"$work/walls.$a")" -v c="$(median <"$work/walls.$b")" -v f="$theirs" 'BEGIN {
    printf "%s: HTML + CHM / fpdoc CHM wall %.2f (target at most 1); CHM step %.2f s = %.1fx the HTML build (target under 3)\n",
      theme, c / f, c - h, (c - h) / h }'
done
