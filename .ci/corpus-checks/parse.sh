#!/usr/bin/env bash
# Parses the bundled sample and every Delphi unit, program and package of the corpus
# folder $1 with the probe's parse subcommand (syntax tree built and checked). The sample
# must give no diagnostic at all; the corpus may only miss include files it does not ship
# (x1026). Fails on any other diagnostic, a tree fault or a crash. KESTRINE_PROBE names
# another build of the probe.
set -euo pipefail
corpus=${1:?usage: parse.sh CORPUS_DIR}
cd "$(dirname "$0")/../.."
probe=${KESTRINE_PROBE:-build/bin/kestrine-probe}
[ -x "$probe" ] || { echo "parse.sh: $probe is not built" >&2; exit 1; }
if ! "$probe" --help 2>&1 | grep -qw parse; then
  echo "parse.sh: the probe has no parse subcommand yet; skipped"
  exit 0
fi

echo "parsing the bundled sample"
"$probe" parse examples/sample/SampleApp.dpr examples/sample/AcmeCore.dpk examples/sample/Source/*.pas

includes=()
while IFS= read -r dir; do includes+=(-I "$dir"); done < <(find "$corpus" -type f -iname '*.inc' -printf '%h\n' | sort -u)
out=$(mktemp)
trap 'rm -f "$out"' EXIT
count=$(find "$corpus" -type f \( -iname '*.pas' -o -iname '*.dpr' -o -iname '*.dpk' \) | wc -l)
echo "parsing $count files under $corpus"
status=0
find "$corpus" -type f \( -iname '*.pas' -o -iname '*.dpr' -o -iname '*.dpk' \) -print0 |
  xargs -0 "$probe" parse "${includes[@]}" >"$out" 2>&1 || status=$?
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
