#!/usr/bin/env bash
# Resources named by comments, on a copy of the sample: an image that two comments name
# (once with backslashes) is copied once into "resources/" and every page's img src
# resolves to it; an image source whose ".." leads out of the project's folders is refused
# with a warning and copied nowhere; an image that is not there fails the copy with an
# Error line and the build with status 1, the rest of the site still written.
#   resources_build_test.sh <quillstone> <sample folder> <node> <check_site.mjs> <work folder>
set -euo pipefail
exe=$1 sample=$2 node=$3 checker=$4 work=$5
rm -rf "$work" && mkdir -p "$work"
cp -r "$sample" "$work/sample"
rm -rf "$work/sample/Output"
cd "$work/sample"
fail() { echo "FAIL: $*" >&2; exit 1; }

# A 1x1 PNG beside the units, and a file outside every folder of the project.
mkdir -p Source/images
printf '\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89\0\0\0\rIDATx\x9cc\xf8\xcf\xc0\xf0\x1f\0\x05\0\x01\xff\x89\x99=\x1d\0\0\0\0IEND\xaeB`\x82' \
  >Source/images/shape.png
echo "secret" >"$work/outside.png"
shapes=Source/Acme.Geometry.Shapes.pas
python3 - "$shapes" <<'PY'
import sys
path = sys.argv[1]
text = open(path, encoding='utf-8').read()
def put(before, line):
    global text
    assert before in text, before
    text = text.replace(before, line + '\n' + before, 1)
put('  /// </remarks>\n  TShape = class abstract', '  ///   <para><img src="images\\shape.png" alt="A shape"/></para>')
put('  TCircle = class(TShape)', '  /// <example><img src="images/shape.png"/> <img src="../../outside.png" alt="outside"/></example>')
open(path, 'w', encoding='utf-8').write(text)
PY

set +e
"$exe" build --theme learn -f html >"$work/out.txt" 2>"$work/err.txt"
status=$?
set -e
[ $status -eq 0 ] || { cat "$work/err.txt" >&2; fail "exit status $status"; }
grep -q "^Error:" "$work/err.txt" && fail "an Error line: $(grep -A3 '^Error:' "$work/err.txt")"
grep -q "Image source '../../outside.png' lies outside the project's folders" "$work/err.txt" ||
  fail "no warning for the source outside the project: $(cat "$work/err.txt")"
site="$work/sample/Output/Html"
cmp -s "$site/resources/shape.png" Source/images/shape.png || fail "resources/shape.png is not the image"
[ "$(find "$site/resources" -type f | wc -l)" -eq 1 ] || fail "resources: $(find "$site/resources" -type f)"
grep -rlq secret "$site" && fail "the file outside the project was copied"
for page in Acme.Geometry.Shapes.TShape.html Acme.Geometry.Shapes.TCircle.html; do
  grep -Eq "<img src=\"resources(/|&#x2f;)shape.png\"" "$site/$page" || fail "$page has no img of resources/shape.png"
done
grep -q 'outside.png' "$site/Acme.Geometry.Shapes.TCircle.html" && fail "the refused src is on the page"
grep -q '<img src=""' "$site/Acme.Geometry.Shapes.TCircle.html" && fail "an img without a source on the page"
"$node" "$checker" "$site" || fail "link checker"

# An image that is not there: the copy is reported, the build fails at the end, the
# pages are written.
sed -i 's#images\\shape.png#images\\missing.png#' "$shapes"
rm -rf "$site"
set +e
"$exe" build --theme learn -f html >/dev/null 2>"$work/err2.txt"
status=$?
set -e
[ $status -eq 1 ] || { cat "$work/err2.txt" >&2; fail "missing image: exit status $status"; }
grep -q "^Error: Failed to copy file from $work/sample/Source/images/missing.png to $site/resources/missing.png\.$" \
  "$work/err2.txt" || fail "no Error line for the missing image: $(cat "$work/err2.txt")"
[ -s "$site/Acme.Geometry.Shapes.TShape.html" ] || fail "pages not written after the failed copy"
[ -s "$site/resources/shape.png" ] || fail "the image that is there was not copied"
echo "resources checked"
