#!/usr/bin/env bash
# Builds the extension's JSON reading fuzzer with clang (arbitrary JSON read into a nested
# record, written back and read again) and runs it briefly. FUZZ_SECONDS sets the time
# (default 20). The corpus folder argument is accepted like the other checks and not
# needed; FUZZ_OUT names the output folder (default build-fuzz-json).
set -euo pipefail
cd "$(dirname "$0")/../.."
out=${FUZZ_OUT:-build-fuzz-json}
mkdir -p "$out"

# clang 14 cannot compile libstdc++ 12's <expected> nor its <source_location>: the stand-ins
# of the xmldoc and update fuzz builds serve.
flags=(-std=c++2b -O1 -gline-tables-only -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
  -I lib/support/include -I lib/kestrine/platform/include -I lib/lsp-transport/include
  -I extension/base/Common/include -I extension/base/Serialization/include -I lib/kestrine/xmldoc/fuzz/compat
  -I quillstone/src/update/fuzz/compat)
sources=(lib/support/src/error.cpp lib/support/src/unicode.cpp lib/lsp-transport/src/connection.cpp lib/lsp-transport/src/framing.cpp lib/lsp-transport/src/message.cpp lib/support/src/log.cpp lib/support/src/fatal.cpp lib/support/src/ascii.cpp lib/support/src/write_all.cpp
  extension/base/Common/src/exceptions.cpp extension/base/Serialization/src/*.cpp)
libs=(-lfmt -lutf8proc)

source .ci/corpus-checks/fuzz_build.bash
fuzz_archive "$out/libfuzzjson.a" "${sources[@]}" ||
  { echo "fuzz-json.sh: building the fuzzer failed" >&2; exit 1; }
target=json_record_fuzzer
fuzz_program "$out/$target" "extension/base/Serialization/fuzz/$target.cpp" "$out/libfuzzjson.a" "${libs[@]}" ||
  { echo "fuzz-json.sh: building the fuzzer failed" >&2; exit 1; }
mkdir -p "$out/$target-inputs"
log="$out/$target.log"
if ! "$out/$target" -max_total_time="${FUZZ_SECONDS:-20}" -max_len=4096 -print_final_stats=1 \
  -artifact_prefix="$out/$target-" "$out/$target-inputs" extension/base/Serialization/fuzz/seeds \
  >"$log" 2>&1; then
  tail -n 60 "$log"
  echo "fuzz-json.sh: $target found a failing input (saved under $out/)" >&2
  exit 1
fi
grep -E '^(Done|stat::number_of_executed_units)' "$log"
