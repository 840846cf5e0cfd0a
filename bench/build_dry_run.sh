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

source "$root/bench/timing.bash"
site=$work/Output/Html
# A build that stops at a renderer this program lacks counts as a run.
accept_build() { [ "$1" -eq 0 ] || { [ "$1" -eq 1 ] && grep -q "not available in this build" "$work/err"; }; }

for jobs in 1 2 8; do
  bench "quillstone build --dry-run -j $jobs" accept_build "$exe" build --dry-run -q -j "$jobs" --manifest-path "$work/Spring4D.qsproj"
done
# A dry run writes nothing: the output folder of the project must not have appeared.
if [ -e "$site" ]; then
  echo "build --dry-run wrote $site" >&2
  exit 1
fi
