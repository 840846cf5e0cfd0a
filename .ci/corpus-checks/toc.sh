#!/usr/bin/env bash
# Builds the table of contents of both themes over the six spring4d packages (Delphi 11,
# Win32) through the documentation project kept in the tests
# (quillstone/src/cli/tests/corpus/Spring4D.qsproj), with the probe's toc --check: no two
# topics may share a file name (ignoring case) and every URL of the symbol tables must
# lead to a topic's file. A crash, a hang, a shared file, a URL without a topic or a table
# with fewer topics than below fails. $1 is the corpus folder; when it is not the one
# beside the repository, a copy of the project naming $1 is used. KESTRINE_PROBE names
# another build of the probe.
set -euo pipefail

# Fewer topics than this means the analysis lost most of the corpus.
minimum_topics=5000

corpus=$(cd "${1:?usage: toc.sh CORPUS_DIR}" && pwd)
cd "$(dirname "$0")/../.."
root=$PWD
source .ci/corpus-checks/probe.bash
use_probe toc.sh toc
[ -d "$corpus/spring4d" ] || { echo "toc.sh: no spring4d under $corpus; skipped"; exit 0; }

source "$root/.ci/corpus-checks/spring4d_project.bash"
use_spring4d_project "$root" "$corpus"

fail=0
for theme in legacy learn; do
  status=0
  start=$(date +%s%N)
  timeout 900 "$probe" toc --check --theme "$theme" "$project" >"$work/out" 2>"$work/err" || status=$?
  end=$(date +%s%N)
  summary=$(tail -n 1 "$work/out" 2>/dev/null || true)
  echo "toc of spring4d ($theme): ${summary:-no summary}, $(((end - start) / 1000000)) ms"
  if [ "$status" -ne 0 ]; then
    head -n 20 "$work/err" >&2
    echo "toc.sh: the $theme table of contents failed its check with status $status" >&2
    fail=1
    continue
  fi
  topics=$(sed -nE 's/^topics ([0-9]+),.*/\1/p' <<<"$summary")
  if [ -z "$topics" ] || [ "$topics" -lt "$minimum_topics" ]; then
    echo "toc.sh: ${topics:-no} topics in the $theme table of contents, expected at least $minimum_topics" >&2
    fail=1
  fi
done
[ "$fail" -eq 0 ] || exit 1
echo "toc corpus check passed"
