#!/usr/bin/env bash
# Times the cold analysis of the Spring4D group (Release, Win32) with `kestrine-probe
# sema`, every unit's interface and module, and the re-analysis after one routine body
# changed in a leaf unit and in the unit every other one uses: wall time, MB/s of the
# group's source, peak resident memory, and how many interface and module parses ran
# again.
#
#   bash bench/sema_corpus.sh [CORPUS_DIR] [RUNS]      (defaults ../shared/corpus, 3)
#
# KESTRINE_PROBE names another build of the probe (default build/bin).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
corpus=$(cd "${1:-$root/../shared/corpus}" && pwd)
runs=${2:-3}
probe=$(realpath "${KESTRINE_PROBE:-$root/build/bin/kestrine-probe}")
group=$corpus/spring4d/Packages/Delphi11/Spring4D.groupproj
leaf=Spring.Persistence.Core.DatabaseManager # used by no unit, no conditional code
hub=Spring
bytes=$(find "$corpus/spring4d/Source" -type f -iname '*.pas' -printf '%s\n' | awk '{s += $1} END {print s}')

for edit in "" "$leaf" "$hub"; do
  for ((i = 1; i <= runs; i++)); do
    out=$("$probe" sema --group "$group" --config Release --platform Win32 ${edit:+--reanalyse "$edit"} 2>&1 |
          grep -E '^(units|reanalysis) ' || true)
    summary=$(grep '^units ' <<<"$out")
    seconds=$(sed -E 's/.*seconds ([0-9.]+).*/\1/' <<<"$summary")
    peak=$(sed -E 's/.*peak MB ([0-9.]+).*/\1/' <<<"$summary")
    mbs=$(awk -v b="$bytes" -v s="$seconds" 'BEGIN {printf "%.1f", (s > 0 ? b / 1048576 / s : 0)}')
    echo "cold: ${seconds}s, ${mbs} MB/s, peak ${peak} MB${edit:+; $(grep '^reanalysis ' <<<"$out")}"
  done
done
