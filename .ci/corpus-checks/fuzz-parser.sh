#!/usr/bin/env bash
# Builds the parser's mutation driver with AddressSanitizer and UBSan (g++: the parser's
# headers need libstdc++'s <expected> and <source_location>, which clang 14 cannot
# compile, so libFuzzer is not used) and runs it briefly over mutated corpus units:
# deleted tokens, cut files, unbalanced begin/end, stray `{$` and `'''` must never crash
# or hang the parser. FUZZ_SECONDS sets the run time (default 30); the corpus folder $1
# gives the seeds.
set -euo pipefail
corpus=${1:-}
cd "$(dirname "$0")/../.."
# The driver is built in the ASan + UBSan build that the tests use.
out=build-asan
cmake --preset asan >/dev/null
cmake --build --preset asan --target parser_mutation_driver >/dev/null

seeds=()
if [ -n "$corpus" ] && [ -d "$corpus" ]; then
  mapfile -t seeds < <(find "$(cd "$corpus" && pwd)" -type f \( -iname '*.pas' -o -iname '*.dpr' \) -size -40k | sort | head -80)
else
  # Without the corpus the bundled sample seeds the mutations.
  mapfile -t seeds < <(find "$PWD/examples/sample" -type f \( -iname '*.pas' -o -iname '*.dpr' -o -iname '*.dpk' \) | sort)
fi
mkdir -p "$out/artifacts"
cd "$out/artifacts"
if ! ../bin/parser_mutation_driver "${FUZZ_SECONDS:-30}" "${seeds[@]}"; then
  echo "fuzz-parser.sh: a mutated input broke the parser (saved under $out/artifacts/)" >&2
  exit 1
fi
