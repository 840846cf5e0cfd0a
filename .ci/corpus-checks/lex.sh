#!/usr/bin/env bash
# Lexes every Delphi source file of the corpus folder $1 with the probe; fails when a
# file cannot be read or its tokens do not tile it. KESTRINE_PROBE names another build of
# the probe.
set -euo pipefail
corpus=${1:?usage: lex.sh CORPUS_DIR}
cd "$(dirname "$0")/../.."
source .ci/corpus-checks/probe.bash
use_probe lex.sh

count=$(find "$corpus" -type f \( -iname '*.pas' -o -iname '*.inc' -o -iname '*.dpr' -o -iname '*.dpk' \) | wc -l)
echo "lexing $count files under $corpus"
# xargs exits non-zero when any batch of the probe does.
find "$corpus" -type f \( -iname '*.pas' -o -iname '*.inc' -o -iname '*.dpr' -o -iname '*.dpk' \) -print0 |
  xargs -0 "$probe" lex --stats | grep '^total:'
