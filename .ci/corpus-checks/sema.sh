#!/usr/bin/env bash
# Analyses every unit of the Spring4D project group of the corpus folder $1 (Release,
# Win32) with the probe's sema subcommand: interface and module of each unit through the
# database's parse queries. Fails on a crash, a hang (time limit), an engine cycle or a
# syntax error; semantic diagnostics are listed by frequency. KESTRINE_PROBE names
# another build of the probe.
set -euo pipefail
corpus=${1:?usage: sema.sh CORPUS_DIR}
cd "$(dirname "$0")/../.."
source .ci/corpus-checks/probe.bash
use_probe sema.sh sema
group="$corpus/spring4d/Packages/Delphi11/Spring4D.groupproj"
[ -f "$group" ] || { echo "sema.sh: no Spring4D group under $corpus; skipped"; exit 0; }

out=$(mktemp)
trap 'rm -f "$out"' EXIT
status=0
timeout 600 "$probe" sema --group "$group" --config Release --platform Win32 >"$out" 2>&1 || status=$?
fail=0
# The group names a test project the corpus does not ship: that error line is expected.
if [ "$status" -ne 0 ] && ! { [ "$status" -eq 1 ] && grep -q '^error: .*Spring.Tests' "$out" && ! grep -q 'engine cycle' "$out"; }; then
  echo "sema.sh: the probe failed with status $status" >&2
  fail=1
fi
if grep -q 'engine cycle' "$out"; then fail=1; fi
summary=$(tail -n 1 "$out")
case "$summary" in
  units\ *) ;;
  *) echo "sema.sh: no summary line" >&2; fail=1 ;;
esac
if ! grep -q 'syntax errors 0,' <<<"$summary"; then
  grep -E ': [EFW][0-9]{4} ' "$out" | grep -v 'x1026' | head -20 >&2 || true
  fail=1
fi
echo "most frequent diagnostics:"
grep -oE ': [EFWHx][0-9]{4} .*' "$out" | sed -E "s/'[^']*'/'…'/g" | sort | uniq -c | sort -rn | head -20 || true
echo "$summary"
if [ "$fail" -ne 0 ]; then
  echo "sema.sh: analysis failed on the corpus" >&2
  exit 1
fi
echo "sema corpus check passed"
