#!/usr/bin/env bash
# The CHM output of the spring4d packages: one build of the HTML pages and the CHM (the
# tests' Spring4D.qsproj with a CHM output added), then the help compiler alone on the
# project that build wrote, RUNS times: our libexec/quillstone/hhc (chmcmd behind
# hhc.exe's contract) and chmcmd by itself, median wall time and peak RSS, the CHM's size
# and the pages it holds (read back by extract_chmLib when libchm-bin is installed).
# The project and contents files themselves (compiler excluded) are timed by
# chm_project_bench beside the program, run last when it was built.
#
#   bash bench/chm_build.sh [CORPUS_DIR] [RUNS] [THEME]   (defaults ../shared/corpus, 3, learn)
#
# QUILLSTONE names another build (default build/bin/quillstone; its installation root
# holds libexec/quillstone/hhc). Needs chmcmd (Debian fp-utils).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
corpus=$(cd "${1:-$root/../shared/corpus}" && pwd)
runs=${2:-3}
theme=${3:-learn}
exe=$(realpath "${QUILLSTONE:-$root/build/bin/quillstone}")
hhc="$(dirname "$(dirname "$exe")")/libexec/quillstone/hhc"
command -v chmcmd >/dev/null || { echo "chmcmd is not installed (Debian package fp-utils)" >&2; exit 2; }
[ -x "$hhc" ] || { echo "no $hhc: build the quillstone target" >&2; exit 2; }
source "$root/bench/timing.bash"

sed -i 's#</Outputs>#  <Output Type="CHM">\n      <Active>true</Active>\n      <OutputFileName>Output\\Chm\\Spring4D.chm</OutputFileName>\n    </Output>\n  </Outputs>#' \
  "$work/Spring4D.qsproj"
site="$work/Output/Html"
chm="$work/Output/Chm/Spring4D.chm"
unset QUILLSTONE_HHC_TOOL

start=$(date +%s%N)
"$exe" build --theme "$theme" -q -j 8 --manifest-path "$work/Spring4D.qsproj" >/dev/null 2>"$work/err" ||
  { tail -n 5 "$work/err" >&2; echo "the build failed" >&2; exit 1; }
end=$(date +%s%N)
pages=$(find "$site" -name '*.html' | wc -l)
printf 'build of HTML and CHM (%s theme, -j 8): %.1f s, %d pages, CHM %s bytes\n' "$theme" \
  "$(awk -v ns=$((end - start)) 'BEGIN { print ns / 1e9 }')" "$pages" "$(stat -c %s "$chm")"

accept_one() { [ "$1" -eq 1 ]; }
bench "libexec/quillstone/hhc" accept_one "$hhc" "$site/Spring4D.hhp"
bench "chmcmd alone" accept_zero chmcmd "$site/Spring4D.hhp"
"$hhc" "$site/Spring4D.hhp" >/dev/null || true # the CHM as our compiler leaves it
if command -v extract_chmLib >/dev/null; then
  extract_chmLib "$chm" "$work/extracted" >/dev/null
  echo "extract_chmLib reads $(find "$work/extracted" -name '*.html' | wc -l) of the $pages pages back"
fi
project_bench="$(dirname "$exe")/chm_project_bench"
if [ -x "$project_bench" ]; then QS_SPRING4D_QSPROJ="$work/Spring4D.qsproj" "$project_bench"; fi
