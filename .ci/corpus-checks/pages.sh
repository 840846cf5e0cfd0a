#!/usr/bin/env bash
# The learn theme's page model of every topic of the six spring4d packages (Delphi 11,
# Win32), through the documentation project kept in the tests
# (quillstone/src/cli/tests/corpus/Spring4D.qsproj): `kestrine-probe page --all` must make
# every page and convert every section of every documentation comment without an error,
# and print the page count below. A crash, a hang, an error or another count fails; when a
# change of the table of contents or of the corpus is meant, update the figure. $1 is the
# corpus folder; when it is not the one beside the repository, a copy of the project
# naming $1 is used. PROBE names another build of the probe.
set -euo pipefail

expected_pages=6248

corpus=$(cd "${1:?usage: pages.sh CORPUS_DIR}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
probe=${PROBE:-$root/build/bin/kestrine-probe}
[ -x "$probe" ] || { echo "pages.sh: $probe is not built" >&2; exit 1; }

source "$root/.ci/corpus-checks/spring4d_project.bash"
use_spring4d_project "$root" "$corpus"

status=0
timeout 600 "$probe" page --all "$project" >"$work/out" 2>"$work/err" || status=$?
if [ "$status" -ne 0 ]; then
  head -n 40 "$work/err" >&2
  echo "pages.sh: the page probe failed with status $status: $(cat "$work/out")" >&2
  exit 1
fi
pages=$(sed -nE 's/^pages ([0-9]+),.*/\1/p' "$work/out")
if [ "$pages" != "$expected_pages" ]; then
  echo "pages.sh: $pages pages, expected $expected_pages ($(cat "$work/out"))" >&2
  exit 1
fi
echo "pages: $(cat "$work/out")"
