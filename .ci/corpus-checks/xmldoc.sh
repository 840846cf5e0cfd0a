#!/usr/bin/env bash
# Documentation comments of the corpus: every "///" block of Spring4D formats
# idempotently and keeps its text and attributes (unwrapped with CR LF, and at width 80
# with LF), and every cref parses except the one known fault listed below.
# Usage: xmldoc.sh CORPUS_DIR (run after the release build into build/; KESTRINE_PROBE
# names another probe binary).
set -euo pipefail
src="${1:?usage: xmldoc.sh CORPUS_DIR}/spring4d/Source"
[ -d "$src" ] || { echo "xmldoc: $src not found, skipped"; exit 0; }
src=$(cd "$src" && pwd)
cd "$(dirname "$0")/../.."
probe=${KESTRINE_PROBE:-build/bin/kestrine-probe}

mapfile -d '' units < <(find "$src" -name '*.pas' -print0 | sort -z)

# Runs the probe; prints its summary line, or everything it said when it failed.
run() {
  local out status=0
  out=$("$probe" "$@" "${units[@]}") || status=$?
  if [ "$status" -ne 0 ]; then
    printf '%s\n' "$out"
    echo "xmldoc: kestrine-probe $* failed with status $status"
    exit 1
  fi
  printf '%s\n' "$out" | tail -n 1
}

echo "xmldoc: docfmt over ${#units[@]} units of $src"
run docfmt
run docfmt --width 80 --eol lf

# Spring.pas writes the generic arity the .NET way, which is no cref of Delphi's form.
echo "xmldoc: crefs"
run crefs --allow 'SysUtils|TPredicate`1'
