#!/usr/bin/env bash
# Builds the lexer's libFuzzer target with clang and runs it briefly: the lexer must
# never fail and its tokens must tile the window, in every mode. FUZZ_SECONDS sets the
# run time (default 30). The corpus folder $1 seeds the inputs with real files.
set -euo pipefail
corpus=${1:-}
cd "$(dirname "$0")/../.."
out=build-fuzz-lexer
mkdir -p "$out/inputs"

lexer=lib/kestrine/lexer
flags=(-std=c++2b -O1 -gline-tables-only -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
  -I "$lexer/include" -I "$lexer/src" -I lib/compact-text/include)
source .ci/corpus-checks/fuzz_build.bash
fuzz_archive "$out/liblexer.a" "$lexer/fuzz/fuzz_support.cpp" \
  "$lexer/src/token_kind.cpp" "$lexer/src/keywords.cpp" "$lexer/src/compiler_directive.cpp" \
  "$lexer/src/lexer.cpp" "$lexer/src/directive_args.cpp" lib/compact-text/src/compact_text.cpp
fuzz_program "$out/lexer_fuzzer" "$lexer/fuzz/lexer_fuzzer.cpp" "$out/liblexer.a" -lfmt

seeds=()
if [ -n "$corpus" ] && [ -d "$corpus" ]; then
  # A handful of small real files as starting points.
  mkdir -p "$out/seeds"
  mapfile -t small < <(find "$corpus" -type f \( -iname '*.pas' -o -iname '*.inc' \) -size -8k | sort)
  if [ ${#small[@]} -gt 0 ]; then
    cp "${small[@]:0:40}" "$out/seeds/"
    seeds=("$out/seeds")
  fi
fi
log="$out/fuzz.log"
if ! "$out/lexer_fuzzer" -max_total_time="${FUZZ_SECONDS:-30}" -max_len=4096 -print_final_stats=1 \
  -artifact_prefix="$out/" "$out/inputs" "${seeds[@]}" >"$log" 2>&1; then
  cat "$log"
  echo "fuzz-lexer.sh: the lexer fuzzer found a failing input (saved under $out/)" >&2
  exit 1
fi
grep -E '^(Done|stat::number_of_executed_units)' "$log"
