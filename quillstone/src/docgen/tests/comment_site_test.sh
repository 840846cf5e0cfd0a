#!/usr/bin/env bash
# `quillstone check` and `build` (both themes) of a project whose comments name files that
# are no images, nest too deep for a page or hold a whole HTML document:
# - only regular files that hold images are copied into "resources/" (two of one name
#   both, under distinct names; a name Windows refuses gets one it takes); a text file,
#   a text file named ".png" and a FIFO are refused with a warning naming the comment's
#   place, the FIFO and a link to /dev/zero are never opened, and each img keeps its text;
# - the deep comment and the document comment are one warning each, in check and build
#   alike, and their pages are written;
# - an image that is missing is a warning of check; build copies every other image and
#   fails with an Error line for the missing one;
# - a unit and an include in windows-1252 without a mark keep their accents, with one
#   warning per file however many units include it.
#   comment_site_test.sh <quillstone> <project fixture> <work folder>
set -euo pipefail
exe=$1 project=$2 work=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$work" && mkdir -p "$work"
cp "$project"/* "$work/"
cd "$work"

png() { printf '\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89\0\0\0\rIDATx\x9cc\xf8\xcf\xc0\xf0\x1f\0\x05\0\x01\xff\x89\x99=\x1d\0\0\0\0IEND\xaeB`\x82'; }
mkdir -p images one two
png >images/shape.png
png >one/x.png
printf 'GIF89a\x01\0\x01\0\x80\0\0\0\0\0\xff\xff\xff!\xf9\x04\x01\0\0\0\0,\0\0\0\0\x01\0\x01\0\0\x02\x02D\x01\0;' >two/x.png
cp images/shape.png 'images/we?ird.png'
echo "api-key=SECRET-TEXT" >images/key.txt
echo "password=SECRET-TEXT" >images/fake.png
mkfifo images/fifo.png
ln -s /dev/zero images/zero.png
python3 - Hostile.pas <<'PY'
import sys
path = sys.argv[1]
text = open(path, encoding='utf-8').read()
deep = '<b>' * 1000 + 'deep' + '</b>' * 1000
text = text.replace('/// <summary>Deep.</summary>', '/// <summary>Deep.</summary>\n  /// <remarks>' + deep + '</remarks>', 1)
open(path, 'w', encoding='utf-8').write(text)
PY

# Each warning of the comments, once, with its place.
expect_warnings() {
  local what=$1 log=$2
  while IFS='|' read -r place message; do
    [ "$(grep -cF -- "--> Hostile.pas:$place: $message" "$log")" -eq 1 ] ||
      fail "$what: not once '$place: $message': $(cat "$log")"
  done <<'WARNINGS'
9:9|Image source 'images/key.txt' is not an image
10:9|Image source 'images/fake.png' is not an image
11:9|Image source 'images/fifo.png' is not a regular file
12:9|Image source 'images/zero.png' lies outside the project's folders
21:613|Elements nested deeper than 200 levels
25:16|A document type declaration is not allowed in a comment
WARNINGS
  for file in Legacy.pas Legacy.inc; do
    [ "$(grep -c -- "^--> $work/$file\$" "$log")" -eq 1 ] ||
      fail "$what: not one warning for $file: $(cat "$log")"
    grep -B1 -- "^--> $work/$file\$" "$log" | grep -q "Source file is not UTF-8 and is read as windows-1252" ||
      fail "$what: the warning for $file: $(cat "$log")"
  done
}

set +e
timeout 60 "$exe" check >"$work/check.txt" 2>&1
status=$?
set -e
[ $status -ne 124 ] || fail "check did not end"
expect_warnings check "$work/check.txt"

for theme in classic learn; do
  rm -rf Output
  args=(-f html)
  [ $theme = learn ] && args+=(--theme learn)
  set +e
  timeout 60 "$exe" build "${args[@]}" >"$work/out.txt" 2>"$work/err.txt"
  status=$?
  set -e
  [ $status -eq 0 ] || { cat "$work/err.txt" >&2; fail "$theme build: exit status $status"; }
  grep -q "^Error" "$work/err.txt" && fail "$theme: an Error line: $(grep -A3 '^Error' "$work/err.txt" | cut -c1-300)"
  expect_warnings "$theme build" "$work/err.txt"
  site=Output/Html
  listed=$(cd "$site/resources" && find . -mindepth 1 | sort | tr '\n' ' ')
  [ "$listed" = "./shape.png ./we_ird.png ./x-2.png ./x.png " ] || fail "$theme resources: $listed"
  cmp -s "$site/resources/x.png" one/x.png || fail "$theme: resources/x.png is not one/x.png"
  cmp -s "$site/resources/x-2.png" two/x.png || fail "$theme: resources/x-2.png is not two/x.png"
  grep -rlq SECRET-TEXT "$site" && fail "$theme: a text file was published: $(grep -rl SECRET-TEXT "$site")"
  page="$site/Hostile.TPictures.html"
  for alt in 'the key' 'the fake' 'the fifo' 'the zero'; do
    grep -qE "(^|>|\s)$alt(\s|<|$)" "$page" || fail "$theme: the refused image '$alt' lost its text"
    grep -q "alt=\"$alt\"" "$page" && fail "$theme: the refused image '$alt' is still an image"
  done
  for name in TDeep TPage TPlain; do
    [ -s "$site/Hostile.$name.html" ] || fail "$theme: no page for $name"
  done
  grep -q 'Café crème € 5.' "$site/Legacy.TCafe.html" || fail "$theme: the windows-1252 summary lost its accents"
  # The two comments that are not well-formed show their text alone.
  grep -q '<b><b><b>' "$site/Hostile.TDeep.html" && fail "$theme: the deep comment's markup is on its page"
  grep -qw 'deep' "$site/Hostile.TDeep.html" || fail "$theme: the deep comment's text is not on its page"
  grep -qi '<!DOCTYPE html><html><body>' "$site/Hostile.TPage.html" && fail "$theme: the document comment's markup is on its page"
  grep -q 'A page' "$site/Hostile.TPage.html" || fail "$theme: the document comment's text is not on its page"
done

# A missing image, named before the others: check warns; build copies every other image
# and fails with one Error line for the missing one.
sed -i 's#///   <img src="images/shape.png"#///   <img src="images/missing.png" alt="missing"/> &#' Hostile.pas
set +e
timeout 60 "$exe" check >"$work/check2.txt" 2>&1
set -e
grep -qF -- "--> Hostile.pas:8:9: Image source 'images/missing.png' cannot be read: No such file or directory" \
  "$work/check2.txt" || fail "check: no warning for the missing image: $(cat "$work/check2.txt")"
for theme in classic learn; do
  rm -rf Output
  args=(-f html)
  [ $theme = learn ] && args+=(--theme learn)
  set +e
  timeout 60 "$exe" build "${args[@]}" >/dev/null 2>"$work/err2.txt"
  status=$?
  set -e
  [ $status -eq 1 ] || { cat "$work/err2.txt" >&2; fail "$theme missing image: exit status $status"; }
  [ "$(grep -c "^Error: Failed to copy file from $work/images/missing.png to " "$work/err2.txt")" -eq 1 ] ||
    fail "$theme: not one Error line for the missing image: $(cat "$work/err2.txt")"
  listed=$(cd Output/Html/resources && find . -mindepth 1 | sort | tr '\n' ' ')
  [ "$listed" = "./shape.png ./we_ird.png ./x-2.png ./x.png " ] || fail "$theme resources after the missing one: $listed"
done
echo "comment sources checked"
