#!/usr/bin/env bash
# Builds the learn site of a copy of the sample, and of the look fixture, and checks them
# in headless chromium.
#   browser_test.sh <quillstone> <sample folder> <node> <node_modules> <work folder>
# Screenshots go to <work folder>/screenshots.
set -euo pipefail
exe=$1 sample=$2 node=$3 modules=$4 work=$5
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work" && mkdir -p "$work"
cp -r "$sample" "$work/sample"
cp -r "$here/fixtures/look" "$work/look"
(cd "$work/sample" && "$exe" build --theme learn -f html -q 2>/dev/null)
(cd "$work/look" && "$exe" build --theme learn -f html -q 2>/dev/null)
status=0
"$node" "$here/browser_test.mjs" "$work/sample/Output/Html" "$work/screenshots" "$modules" || status=1
"$node" "$here/look_test.mjs" "$work/look/Output/Html" "$work/screenshots" "$modules" || status=1
exit $status
