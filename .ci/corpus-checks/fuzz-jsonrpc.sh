#!/usr/bin/env bash
# Builds the extension's JSON-RPC reading fuzzer with clang (arbitrary bytes read from a
# pipe as frames and decoded as messages) and runs it briefly. FUZZ_SECONDS sets the time
# (default 20). The corpus folder argument is accepted like the other checks and not
# needed; FUZZ_OUT names the output folder (default build-fuzz-jsonrpc).
set -euo pipefail
cd "$(dirname "$0")/../.."
out=${FUZZ_OUT:-build-fuzz-jsonrpc}
mkdir -p "$out"

# clang 14 cannot compile libstdc++ 12's <expected> nor its <source_location>: the stand-ins
# of the xmldoc and update fuzz builds serve.
flags=(-std=c++2b -O1 -gline-tables-only -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
  -I lib/support/include -I lib/kestrine/platform/include -I lib/lsp-transport/include
  -I extension/base/Common/include -I extension/base/Serialization/include -I extension/base/JsonRpc/include -I lib/kestrine/xmldoc/fuzz/compat
  -I quillstone/src/update/fuzz/compat)
sources=(lib/support/src/error.cpp lib/support/src/unicode.cpp lib/lsp-transport/src/connection.cpp lib/lsp-transport/src/framing.cpp lib/lsp-transport/src/message.cpp lib/support/src/log.cpp lib/support/src/fatal.cpp lib/support/src/ascii.cpp lib/support/src/write_all.cpp
  extension/base/Common/src/exceptions.cpp extension/base/Common/src/log.cpp extension/base/Common/src/clock.cpp
  extension/base/Serialization/src/*.cpp extension/base/JsonRpc/src/message_reader.cpp
  extension/base/JsonRpc/src/message_serializer.cpp extension/base/JsonRpc/src/messages.cpp)
libs=(-lfmt -lutf8proc)

source .ci/corpus-checks/fuzz_build.bash
fuzz_archive "$out/libfuzzjsonrpc.a" "${sources[@]}" ||
  { echo "fuzz-jsonrpc.sh: building the fuzzer failed" >&2; exit 1; }
target=jsonrpc_reader_fuzzer
fuzz_program "$out/$target" "extension/base/JsonRpc/fuzz/$target.cpp" "$out/libfuzzjsonrpc.a" "${libs[@]}" ||
  { echo "fuzz-jsonrpc.sh: building the fuzzer failed" >&2; exit 1; }
mkdir -p "$out/$target-inputs"
log="$out/$target.log"
if ! "$out/$target" -max_total_time="${FUZZ_SECONDS:-20}" -max_len=4096 -print_final_stats=1 \
  -artifact_prefix="$out/$target-" "$out/$target-inputs" extension/base/JsonRpc/fuzz/seeds \
  >"$log" 2>&1; then
  tail -n 60 "$log"
  echo "fuzz-jsonrpc.sh: $target found a failing input (saved under $out/)" >&2
  exit 1
fi
grep -E '^(Done|stat::number_of_executed_units)' "$log"
