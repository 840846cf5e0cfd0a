#!/usr/bin/env bash
# Builds the update service's libFuzzer targets with clang (the SMBIOS table reader and
# the reader of the update service's answer) and runs each briefly. FUZZ_SECONDS sets
# the time per target (default 20). The corpus folder argument is accepted like the
# other checks and not needed; FUZZ_OUT names the output folder (default build-fuzz-update).
set -euo pipefail
cd "$(dirname "$0")/../.."
out=${FUZZ_OUT:-build-fuzz-update}
mkdir -p "$out"

# clang 14 cannot compile libstdc++ 12's <expected> nor its <source_location>: stand-ins
# (the xmldoc fuzz build's and our own) serve.
flags=(-std=c++2b -O1 -gline-tables-only -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
  -I lib/compact-text/include -I lib/support/include -I lib/kestrine/utils/include -I lib/kestrine/platform/include
  -I lib/codec/include -I lib/crypto/include -I lib/datetime/include -I lib/whatwg-url/include
  -I quillstone/src/version/include -I quillstone/src/update/include -I lib/kestrine/xmldoc/fuzz/compat
  -I quillstone/src/update/fuzz/compat)
sources=(lib/compact-text/src/*.cpp lib/support/src/error.cpp lib/support/src/log.cpp
  lib/support/src/fatal.cpp lib/support/src/ascii.cpp lib/support/src/unicode.cpp lib/support/src/record_errors.cpp
  lib/kestrine/platform/src/registry.cpp lib/codec/src/*.cpp lib/crypto/src/*.cpp
  lib/datetime/src/*.cpp lib/whatwg-url/src/*.cpp quillstone/src/version/src/version.cpp
  quillstone/src/update/src/*.cpp)
# The check, the download and the release-notes page speak HTTPS and Markdown, which
# neither fuzzer reaches: they stay out of the fuzz build.
for network in update_check update_download update_settings_file release_notes; do
  sources=("${sources[@]/quillstone\/src\/update\/src\/$network.cpp/}")
done
libs=(-lfmt -lcrypto)

source .ci/corpus-checks/fuzz_build.bash
mapfile -t -d '' sources < <(printf '%s\0' "${sources[@]}" | grep -zv '^$')
fuzz_archive "$out/libfuzzsupport.a" "${sources[@]}" ||
  { echo "fuzz-update.sh: building the fuzzers failed" >&2; exit 1; }

for target in smbios_fuzzer update_response_fuzzer; do
  fuzz_program "$out/$target" "quillstone/src/update/fuzz/$target.cpp" "$out/libfuzzsupport.a" "${libs[@]}" ||
    { echo "fuzz-update.sh: building the fuzzers failed" >&2; exit 1; }
  mkdir -p "$out/$target-inputs"
  log="$out/$target.log"
  if ! "$out/$target" -max_total_time="${FUZZ_SECONDS:-20}" -max_len=4096 -print_final_stats=1 \
    -artifact_prefix="$out/$target-" "$out/$target-inputs" "quillstone/src/update/fuzz/seeds/${target%_fuzzer}" \
    >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz-update.sh: $target found a failing input (saved under $out/)" >&2
    exit 1
  fi
  grep -E '^(Done|stat::number_of_executed_units)' "$log"
done
