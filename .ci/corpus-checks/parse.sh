#!/usr/bin/env bash
# Parses the bundled sample and every Delphi unit, program and package of the corpus
# folder $1 with the probe's parse subcommand (syntax tree built and checked). The sample
# must give no diagnostic at all; the corpus may only miss include files it does not ship
# (x1026). Both run twice: with routine bodies skipped and, with --bodies, parsed into
# statements. Fails on any other diagnostic, a tree fault or a crash. KESTRINE_PROBE names
# another build of the probe.
set -euo pipefail
corpus=${1:?usage: parse.sh CORPUS_DIR}
cd "$(dirname "$0")/../.."
source .ci/corpus-checks/probe.bash
use_probe parse.sh parse

includes=()
while IFS= read -r dir; do includes+=(-I "$dir"); done < <(find "$corpus" -type f -iname '*.inc' -printf '%h\n' | sort -u)
out=$(mktemp)
trap 'rm -f "$out"' EXIT
count=$(find "$corpus" -type f \( -iname '*.pas' -o -iname '*.dpr' -o -iname '*.dpk' \) | wc -l)
for mode in "" --bodies; do
  echo "parsing the bundled sample${mode:+ ($mode)}"
  "$probe" parse $mode examples/sample/SampleApp.dpr examples/sample/AcmeCore.dpk examples/sample/Source/*.pas

  echo "parsing $count files under $corpus${mode:+ ($mode)}"
  status=0
  find "$corpus" -type f \( -iname '*.pas' -o -iname '*.dpr' -o -iname '*.dpk' \) -print0 |
    xargs -0 "$probe" parse $mode "${includes[@]}" >"$out" 2>&1 || status=$?
  # Exit 1 is expected when a diagnostic was printed; anything above is a crash.
  if [ "$status" -gt 1 ] && [ "$status" -ne 123 ]; then
    cat "$out"
    echo "parse.sh: the probe failed with status $status" >&2
    exit 1
  fi
  if grep -v "x1026 File not found" "$out" | grep -E ': [EF][0-9]{4} |syntax tree fault|stopped unexpectedly|cannot read'; then
    echo "parse.sh: unexpected diagnostics" >&2
    exit 1
  fi
  grep '^files ' "$out" | tail -1
done

# The declaration gate: Spring4D as Delphi 11 for Win32 compiles it, with Source and all
# its subfolders on the include path. Only its missing Spring.Tests.inc may be reported.
spring=$corpus/spring4d
if [ -d "$spring/Source" ]; then
  includes=()
  while IFS= read -r dir; do includes+=(-I "$dir"); done < <(find "$spring/Source" -type d | sort)
  # The statement gate: the same with every routine body parsed (--bodies).
  for mode in "" --bodies; do
    echo "parsing Spring4D as Delphi 11, Win32${mode:+ ($mode)}"
    status=0
    find "$spring/Source" "$spring/Tests/Source" -type f \( -iname '*.pas' -o -iname '*.dpr' -o -iname '*.dpk' \) -print0 |
      xargs -0 "$probe" parse $mode --compiler Delphi11 --platform Win32 "${includes[@]}" >"$out" 2>&1 || status=$?
    if [ "$status" -gt 1 ] && [ "$status" -ne 123 ]; then
      cat "$out"
      echo "parse.sh: the probe failed with status $status" >&2
      exit 1
    fi
    if grep -v "x1026 File not found 'Spring.Tests.inc'" "$out" |
        grep -E ': [EF][0-9]{4} |: x[0-9]{4} |syntax tree fault|stopped unexpectedly|cannot read'; then
      echo "parse.sh: unexpected diagnostics in Spring4D" >&2
      exit 1
    fi
    grep '^files ' "$out" | tail -1
  done
fi
