#!/usr/bin/env bash
# Analyses every unit of the Spring4D project group of the corpus folder $1 (Release,
# Win32) with the probe's sema subcommand: interface and module of each unit through the
# database's parse queries. Fails on a crash, a hang (time limit), an engine cycle or a
# syntax error; semantic diagnostics are listed by frequency. Then resolves every cref of
# the group's documentation comments (the probe's crefs --resolve), which must give
# exactly the counts below, as must the number of units analysed: a change that stops
# resolving crefs, or stops analysing units, fails here; when the change is meant (crefs
# that now resolve), update the figures. KESTRINE_PROBE names another build of the probe.
set -euo pipefail

# What the analysis of the corpus gives today.
expected_units=149
expected_crefs=296          # crefs of the comments that parse
expected_resolved_crefs=280
expected_cref_syntax_errors=1

corpus=${1:?usage: sema.sh CORPUS_DIR}
cd "$(dirname "$0")/../.."
source .ci/corpus-checks/probe.bash
use_probe sema.sh sema
group="$corpus/spring4d/Packages/Delphi11/Spring4D.groupproj"
[ -f "$group" ] || { echo "sema.sh: no Spring4D group under $corpus; skipped"; exit 0; }

out=$(mktemp)
cref_out=$(mktemp)
trap 'rm -f "$out" "$cref_out"' EXIT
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
units=$(sed -nE 's/^units ([0-9]+),.*/\1/p' <<<"$summary")
if [ "${units:-none}" != "$expected_units" ]; then
  echo "sema.sh: ${units:-no} units analysed, expected $expected_units" >&2
  fail=1
fi

# Cref resolution over the same group.
status=0
timeout 600 "$probe" crefs --resolve --group "$group" --config Release --platform Win32 >"$cref_out" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  tail -n 20 "$cref_out" >&2
  echo "sema.sh: crefs --resolve failed with status $status" >&2
  fail=1
fi
cref_summary=$(tail -n 1 "$cref_out")
read -r crefs resolved < <(sed -nE 's/^crefs ([0-9]+), resolved ([0-9]+), unresolved [0-9]+$/\1 \2/p' <<<"$cref_summary") || true
cref_syntax_errors=$(sed -nE 's/^cref syntax errors ([0-9]+)$/\1/p' "$cref_out")
expect() { # what, found, expected
  if [ "$2" != "$3" ]; then
    echo "sema.sh: $1 is $2, expected $3 (update the figures at the top of this script if the change is meant)" >&2
    fail=1
  fi
}
expect "the number of crefs" "${crefs:-none}" "$expected_crefs"
expect "the number of resolved crefs" "${resolved:-none}" "$expected_resolved_crefs"
expect "the number of cref syntax errors" "${cref_syntax_errors:-0}" "$expected_cref_syntax_errors"

echo "most frequent diagnostics:"
grep -oE ': [EFWHx][0-9]{4} .*' "$out" | sed -E "s/'[^']*'/'…'/g" | sort | uniq -c | sort -rn | head -20 || true
echo "$summary"
echo "$cref_summary"
if [ "$fail" -ne 0 ]; then
  echo "sema.sh: analysis failed on the corpus" >&2
  exit 1
fi
echo "sema corpus check passed"
