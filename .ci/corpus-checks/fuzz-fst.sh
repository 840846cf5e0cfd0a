#!/usr/bin/env bash
# Builds the FST map's libFuzzer target with clang and runs it briefly: opening any
# bytes must give a status or a map that reads back consistently, and maps built from
# any keys must agree with std::map. FUZZ_SECONDS sets the run time (default 20). The
# corpus folder argument is accepted like the other checks and not needed; FUZZ_OUT
# names the output folder (default build-fuzz-fst).
set -euo pipefail
cd "$(dirname "$0")/../.."
out=${FUZZ_OUT:-build-fuzz-fst}
mkdir -p "$out/inputs" "$out/seeds"

fst=lib/fst
flags=(-std=c++2b -O1 -gline-tables-only -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
  -I "$fst/include" -I "$fst/src")
source .ci/corpus-checks/fuzz_build.bash
fuzz_archive "$out/libfst.a" "$fst"/src/*.cpp
fuzz_program "$out/fst_fuzzer" "$fst"/fuzz/fst_fuzzer.cpp "$out/libfst.a"

# Seeds: a few small maps in both modes (mode byte first).
printf '\x01\x03abc\x03abd\x01b\x00' >"$out/seeds/keys"
printf '\x03\x05alpha\x06alpine\x04beta' >"$out/seeds/keys2"
# The map {"": 7, "ab": 1, "abc": 2, "bc": 2^40, "b\xff": 300} as the builder writes it.
printf '\x00\x71\x66\x73\x74\x01\x00\x00\x00\x01\x01\x06\x63\x01\x00\x45\x62\x80\x00\x00\x00\x00\x00\x19\xff\xff\xff\xfe\xd4\x19\xff\x63\x01\x01\x54\x01\x2c\x0c\x00\x01\x1d\x62\x61\x07\x01\x01\x4b\x2d\x00\x00\x00\x00\x00\x00\x00\x05\x00\x00\x00\x00\x00\x00\x00\x0c\xc0\xee\x4a' \
  >"$out/seeds/map"

log="$out/fuzz.log"
if ! "$out/fst_fuzzer" -max_total_time="${FUZZ_SECONDS:-20}" -max_len=2048 -print_final_stats=1 \
  -artifact_prefix="$out/" "$out/inputs" "$out/seeds" >"$log" 2>&1; then
  tail -n 60 "$log"
  echo "fuzz-fst.sh: the FST fuzzer found a failing input (saved under $out/)" >&2
  exit 1
fi
grep -E '^(Done|stat::number_of_executed_units)' "$log"
