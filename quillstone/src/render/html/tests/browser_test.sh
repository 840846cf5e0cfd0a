#!/usr/bin/env bash
# Builds the classic site of a copy of the sample and checks it in headless chromium.
#   browser_test.sh <quillstone> <sample folder> <node> <node_modules> <work folder>
# Screenshots go to <work folder>/screenshots.
set -euo pipefail
exe=$1 sample=$2 node=$3 modules=$4 work=$5
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work" && mkdir -p "$work"
cp -r "$sample" "$work/sample"
# The member filters act on inherited rows, which the pages list only when asked to.
sed -i 's|<ShowInheritedMembers>false</ShowInheritedMembers>|<ShowInheritedMembers>true</ShowInheritedMembers>|' \
  "$work/sample/Sample.qsproj"
grep -q '<ShowInheritedMembers>true</ShowInheritedMembers>' "$work/sample/Sample.qsproj"
(cd "$work/sample" && "$exe" build -f html -q 2>/dev/null)
"$node" "$here/browser_test.mjs" "$work/sample/Output/Html" "$work/screenshots" "$modules"
