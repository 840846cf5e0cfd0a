#!/usr/bin/env bash
# Builds the libFuzzer target of the conversion of documentation comments into the
# learn theme's rich content (quillstone/src/transform) and its written form with clang
# and runs it briefly. (The template values stay out: clang 14 cannot compile the
# template engine's value header against libstdc++ 12.)
# FUZZ_SECONDS sets the time (default 20). The corpus folder $1 seeds it with the "///"
# comments of Spring4D.
set -euo pipefail
corpus=${1:-}
[ -n "$corpus" ] && [ -d "$corpus" ] && corpus=$(cd "$corpus" && pwd)
cd "$(dirname "$0")/../.."
out=build-fuzz-content
mkdir -p "$out"

flags=(-std=c++2b -O1 -gline-tables-only -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
  -I lib/compact-text/include -I lib/support/include -I lib/kestrine/utils/include -I lib/xml-tree/include
  -I lib/kestrine/platform/include -I lib/kestrine/analysis/include
  -I quillstone/src/content/include -I quillstone/src/markup/include -I quillstone/src/transform/include
  -I lib/kestrine/xmldoc/fuzz/compat)
sources=(lib/compact-text/src/*.cpp lib/support/src/error.cpp lib/support/src/log.cpp
  lib/support/src/xml_escape.cpp lib/support/src/debug_quoted.cpp lib/support/src/unicode.cpp lib/xml-tree/src/*.cpp
  lib/kestrine/analysis/src/doc_section.cpp quillstone/src/content/src/model_json.cpp
  quillstone/src/transform/src/xmldoc_content.cpp quillstone/src/markup/src/safe_url.cpp
  quillstone/src/markup/src/xml_chars.cpp)
libs=(-lfmt)

# Each library source is compiled once into one archive.
source .ci/corpus-checks/fuzz_build.bash
{ fuzz_archive "$out/libfuzzsupport.a" "${sources[@]}" &&
  fuzz_program "$out/content_fuzzer" quillstone/src/transform/fuzz/content_fuzzer.cpp "$out/libfuzzsupport.a" "${libs[@]}"; } ||
  { echo "fuzz-content.sh: building the fuzzer failed" >&2; exit 1; }

# Seeds: comment blocks of the corpus (a few hundred small files) and a few hostile ones.
seeds="$out/seeds"
if [ ! -d "$seeds" ]; then
  mkdir -p "$seeds"
  printf '%s' '<summary>a <b>b</b><list type="table"><listheader><term>t</term></listheader></list></summary>' >"$seeds/s0"
  printf '%s' '<remarks><a href="javascript:x()" onclick="y">x</a><img src="data:x"/><script>z</script></remarks>' >"$seeds/s1"
  printf '%s' '<summary><note type="caution"><see cref="A" data-cref="B"/><code lang="d">c</code></note></summary>' >"$seeds/s2"
  if [ -n "$corpus" ] && [ -d "$corpus/spring4d/Source" ]; then
    find "$corpus/spring4d/Source" -name '*.pas' -print0 | xargs -0 cat |
      awk '/^[ \t]*\/\/\/ /{sub(/^[ \t]*\/\/\/ ?/, ""); block = block $0 "\n"; next}
           block != "" {print block > (dir "/b" n++); close(dir "/b" (n-1)); block = ""}' \
        dir="$seeds" n=0
    find "$seeds" -type f -name 'b*' | sort | tail -n +301 | xargs -r rm
  fi
fi

log="$out/content_fuzzer.log"
mkdir -p "$out/inputs"
if ! "$out/content_fuzzer" -max_total_time="${FUZZ_SECONDS:-20}" -max_len=4096 -print_final_stats=1 \
  -artifact_prefix="$out/content_fuzzer-" "$out/inputs" "$seeds" >"$log" 2>&1; then
  tail -n 60 "$log"
  echo "fuzz-content.sh: content_fuzzer found a failing input (saved under $out/)" >&2
  exit 1
fi
echo "content_fuzzer: $(grep -E '^stat::number_of_executed_units' "$log")"
