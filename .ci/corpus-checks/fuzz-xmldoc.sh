#!/usr/bin/env bash
# Builds the libFuzzer targets of the documentation-comment code with clang (cref
# grammar, XML reader and element tree against libxml2, formatter) and runs each
# briefly. FUZZ_SECONDS sets the time per target (default 20). The corpus folder $1
# seeds the XML targets with the "///" comments of Spring4D.
set -euo pipefail
corpus=${1:-}
[ -n "$corpus" ] && [ -d "$corpus" ] && corpus=$(cd "$corpus" && pwd)
cd "$(dirname "$0")/../.."
out=build-fuzz-xmldoc
mkdir -p "$out"

flags=(-std=c++2b -O1 -gline-tables-only -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
  -I lib/compact-text/include -I lib/support/include -I lib/kestrine/utils/include -I lib/xml-tree/include
  -I lib/kestrine/xmldoc/include -I lib/kestrine/platform/include $(pkg-config --cflags libxml-2.0)
  -I lib/kestrine/xmldoc/fuzz/compat)
sources=(lib/compact-text/src/*.cpp lib/support/src/error.cpp lib/support/src/log.cpp
  lib/support/src/xml_escape.cpp lib/support/src/debug_quoted.cpp lib/support/src/unicode.cpp lib/xml-tree/src/*.cpp
  lib/kestrine/xmldoc/src/*.cpp
  lib/xml-tree/tests/libxml2_oracle.cpp)
libs=(-lfmt $(pkg-config --libs libxml-2.0))

# Each library source is compiled once into one archive.
source .ci/corpus-checks/fuzz_build.bash
fuzz_archive "$out/libfuzzsupport.a" "${sources[@]}" ||
  { echo "fuzz-xmldoc.sh: building the fuzzers failed" >&2; exit 1; }
for target in lib/kestrine/xmldoc/fuzz/cref_fuzzer.cpp lib/xml-tree/fuzz/xml_reader_fuzzer.cpp \
  lib/kestrine/xmldoc/fuzz/format_fuzzer.cpp; do
  fuzz_program "$out/$(basename "$target" .cpp)" "$target" "$out/libfuzzsupport.a" "${libs[@]}" ||
    { echo "fuzz-xmldoc.sh: building the fuzzers failed" >&2; exit 1; }
done

# Seeds: crefs and comment blocks of the corpus, a few hundred small files.
seeds="$out/seeds"
if [ -n "$corpus" ] && [ -d "$corpus/spring4d/Source" ] && [ ! -d "$seeds" ]; then
  mkdir -p "$seeds/cref" "$seeds/xml"
  find "$corpus/spring4d/Source" -name '*.pas' -print0 | xargs -0 cat |
    grep -oE 'cref="[^"]*"' | sed -E 's/^cref="(.*)"$/\1/' | sort -u | head -n 300 |
    split -l 1 - "$seeds/cref/c"
  find "$corpus/spring4d/Source" -name '*.pas' -print0 | xargs -0 cat |
    awk '/^[ \t]*\/\/\/ /{sub(/^[ \t]*\/\/\/ ?/, ""); block = block $0 "\n"; next}
         block != "" {print block > (dir "/b" n++); close(dir "/b" (n-1)); block = ""}' \
      dir="$seeds/xml" n=0
  find "$seeds/xml" -type f | sort | tail -n +301 | xargs -r rm
fi

run() { # name seed-dir
  local name=$1 dir=$2 log="$out/$1.log"
  mkdir -p "$out/$name-inputs"
  local dirs=("$out/$name-inputs")
  [ -d "$dir" ] && dirs+=("$dir")
  if ! "$out/$name" -max_total_time="${FUZZ_SECONDS:-20}" -max_len=4096 -print_final_stats=1 \
    -artifact_prefix="$out/$name-" "${dirs[@]}" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz-xmldoc.sh: $name found a failing input (saved under $out/)" >&2
    exit 1
  fi
  echo "$name: $(grep -E '^stat::number_of_executed_units' "$log")"
}
run cref_fuzzer "$seeds/cref"
run xml_reader_fuzzer "$seeds/xml"
run format_fuzzer "$seeds/xml"
