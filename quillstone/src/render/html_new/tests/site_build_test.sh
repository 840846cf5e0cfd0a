#!/usr/bin/env bash
# `quillstone build --theme learn` on a copy of the sample, as a user runs it: exit 0,
# the documentation warnings, "Created <abs>/Output/Html/index.html (N topics) in ..."
# with N the number of page files, a site our link checker finds whole, and TOC scripts
# that parse. Then the same build with hostile project titles and unit names in scripts.
#   site_build_test.sh <quillstone> <sample folder> <node> <check_site.mjs> <work folder>
set -euo pipefail
exe=$1 sample=$2 node=$3 checker=$4 work=$5
source "$(dirname "$checker")/sample_build.sh"
copy_sample "$sample" "$work"
build_sample "$exe" "$work" --theme learn -f html
site="$work/sample/Output/Html"
pages=$(find "$site" -name '*.html' | wc -l)
grep -Eq "Created $site/index.html \\($pages topics\\) in " "$work/err.txt" ||
  fail "no Created line for $pages topics: $(grep Created "$work/err.txt" | tail -1)"
for f in index.html toc/toc-packages.js toc/search-index.js toc/Acme.Geometry.Shapes.js \
  static/css/learn.css static/js/index-learn.js THIRD-PARTY-LICENSES.txt; do
  [ -s "$site/$f" ] || fail "missing or empty $f"
done
# No temporary file is left beside the pages.
leftovers=$(find "$site" -name '*.tmp*' | wc -l)
[ "$leftovers" -eq 0 ] || fail "$leftovers temporary files left"
"$node" "$checker" "$site" || fail "link checker"
for js in "$site"/toc/*.js; do "$node" --check "$js" || fail "$js does not parse"; done

# A title with quotes, a backslash, markup and a line separator stays inside its strings.
title=$'A "B" \\ C </script> <!-- \u2028 & D'
set_project_title "$work/sample/Sample.qsproj" "$title"
rm -rf "$site"
"$exe" build --theme learn -f html -q >/dev/null 2>"$work/err2.txt" || { cat "$work/err2.txt" >&2; fail "hostile title build"; }
"$node" "$checker" "$site" || fail "link checker (hostile title)"
"$node" -e '
const vm = require("vm"), fs = require("fs");
const window = {};
vm.runInNewContext(fs.readFileSync(process.argv[1] + "/toc/toc-packages.js", "utf8"), { window });
const got = window.Quillstone.toc["toc-packages"][0].title;
if (got !== process.argv[2]) { console.error("title came back as " + JSON.stringify(got)); process.exit(1); }
const text = fs.readFileSync(process.argv[1] + "/toc/toc-packages.js", "utf8");
if (/<\/script|<!--|\u2028/i.test(text)) { console.error("raw markup or separator in the script"); process.exit(1); }
' "$site" "$title" || fail "hostile title in toc-packages.js"
echo "site of $pages pages checked"
