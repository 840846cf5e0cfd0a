#!/usr/bin/env bash
# `quillstone build` of the classic (legacy) site over the six spring4d packages (Delphi
# 11, Win32), through the documentation project kept in the tests
# (quillstone/src/cli/tests/corpus/Spring4D.qsproj), written to disk: exit 0, no "Error:"
# line, index.html with its byte-order mark, toc.html, toc.js, the 173 theme files, one
# page per TOC url and a site our link checker finds whole. The site goes below a folder
# of more than 200 characters, and no page name is longer than 110 bytes: the classic
# file names of overloads carry their parameter lists (up to 237 bytes in spring4d), yet
# neither they nor the output folder may fail the build. site_text.py reads the pages'
# text without markup: no link text is a documentation id (``Spring.Lazy`1``), every
# property page shows its definition, and every property definition has its type but
# those of the properties that republish one of an ancestor outside the corpus
# (TDataSet's), which are exactly the pages spring4d_untyped_properties.txt names. $1 is
# the corpus folder.
# QUILLSTONE names another build.
set -euo pipefail

corpus=$(cd "${1:?usage: classic_site.sh CORPUS_DIR}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
exe=${QUILLSTONE:-$root/build/bin/quillstone}
[ -x "$exe" ] || { echo "classic_site.sh: $exe is not built" >&2; exit 1; }
exe=$(realpath "$exe")
[ -d "$corpus/spring4d" ] || { echo "classic_site.sh: no spring4d under $corpus; skipped"; exit 0; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
site=$work
while [ ${#site} -le 200 ]; do site=$site/a-folder-of-the-users-own; done
site=$site/Html
sed -e "s#<Source>[.\\\\]*shared\\\\corpus\\\\#<Source>$corpus/#" \
  -e "s#<OutputDirectory>.*</OutputDirectory>#<OutputDirectory>$site</OutputDirectory>#" \
  "$root/quillstone/src/cli/tests/corpus/Spring4D.qsproj" >"$work/Spring4D.qsproj"

fail() { echo "classic_site.sh: $*" >&2; exit 1; }
status=0
start=$(date +%s%N)
timeout 900 "$exe" build -f html -q --manifest-path "$work/Spring4D.qsproj" >"$work/out" 2>"$work/err" || status=$?
end=$(date +%s%N)
[ "$status" -eq 0 ] || { grep '^Error' "$work/err" | head -n 5 >&2; fail "exit status $status"; }
grep -q '^Error:' "$work/err" && fail "an Error line: $(grep -m1 '^Error:' "$work/err")"
for f in index.html toc.html toc.js; do [ -s "$site/$f" ] || fail "missing or empty $f"; done
[ "$(head -c 3 "$site/index.html" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "index.html has no byte-order mark"
long=$(find "$site" -name '*.html' | awk -F/ 'length($NF) > 110 { n++ } END { print n + 0 }')
[ "$long" -eq 0 ] || fail "$long page names longer than 110 bytes"
text=$(python3 "$root/.ci/corpus-checks/site_text.py" "$site" "$root/.ci/corpus-checks/spring4d_untyped_properties.txt") ||
  fail "the pages' text (above)"
echo "classic site text: $text"
themes=$(find "$site/themes/legacy" -type f | wc -l)
[ "$themes" -eq 173 ] || fail "$themes theme files, not 173"
node "$root/tools/site-check/check_toc_pages.mjs" "$site" || fail "pages and TOC urls differ"
node "$root/tools/site-check/check_site.mjs" --theme legacy "$site" | tail -n 5 || fail "link checker"
echo "classic site of spring4d: $(((end - start) / 1000000)) ms"
echo "classic_site corpus check passed"
