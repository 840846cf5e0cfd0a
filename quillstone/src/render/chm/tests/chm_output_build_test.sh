#!/usr/bin/env bash
# `quillstone build` with a CHM output, as a user runs it, on copies of a tiny project
# (a program, a unit, an include, an image) with fake compilers:
#   - a CHM file name that names an input of the build, a file that is no CHM, or a
#     folder is refused with one Error line and a non-zero exit, and the project folder
#     is as it was, to the byte, with no temporary file in it;
#   - a compiler that writes no CHM, fails, or a page whose image is missing: a non-zero
#     exit, no Created line for the CHM, the CHM of the earlier good build as it was; a
#     compiler's own reason is the Error line without -v;
#   - an output folder that cannot be written (made immutable, as root): one Error line,
#     no Created line, for the pages of both themes and for the CHM file.
#   chm_output_build_test.sh <quillstone> <fixture project> <fake compilers folder> <work folder>
set -euo pipefail
exe=$1 fixture=$2 fakes=$3 work=$4
rm -rf "$work" && mkdir -p "$work"
project="$work/p"
fail() { echo "FAIL: $*" >&2; exit 1; }

immutable=()
release() { for f in "${immutable[@]}"; do chattr -i "$f" 2>/dev/null || true; done; immutable=(); }
trap release EXIT

fresh() { release; rm -rf "$project" && cp -r "$fixture" "$project"; }

# OutputFileName of the CHM output, as a Windows path relative to the project.
set_output() {
  python3 - "$project/Tiny.qsproj" "$1" <<'PY'
import re, sys
path, name = sys.argv[1], sys.argv[2]
text = open(path, encoding='utf-8').read()
text = re.sub(r'<OutputFileName>[^<]*</OutputFileName>', lambda m: '<OutputFileName>%s</OutputFileName>' % name, text)
open(path, 'w', encoding='utf-8').write(text)
PY
}

# Every entry of the project folder with its type and, for a file, its digest.
snapshot() {
  (cd "$project" && find . -printf '%y %p\n' | sort | while read -r type name; do
    if [ "$type" = f ]; then echo "$type $name $(sha256sum <"$name" | cut -d' ' -f1)"; else echo "$type $name"; fi
  done)
}

# build <case> <arguments>...: the program run in the project folder with the variables
# of `run_env` added; its status in `status`, its lines in `log` ($work/<case>.log).
run_env=()
build() {
  local name=$1
  shift
  log="$work/$name.log"
  set +e
  (cd "$project" && env "${run_env[@]}" "$exe" build "$@") >"$log" 2>&1
  status=$?
  set -e
}

# A failed build: a non-zero exit, exactly one line of error, `expected` (a regular
# expression) that line, and no Created line of the output that failed.
failed_with() {
  local name=$1 expected=$2 created=$3
  [ "$status" -ne 0 ] || fail "$name: exit status 0: $(cat "$log")"
  [ "$(grep -c '^Error:' "$log")" -eq 1 ] || fail "$name: not one error: $(grep -A3 '^Error:' "$log")"
  local last
  last=$(grep -v '^$' "$log" | tail -1)
  [[ $last == Error:* ]] || fail "$name: lines after the error: $(sed -n '/^Error:/,$p' "$log")"
  [[ $last =~ ^Error:\ ($expected)$ ]] || fail "$name: the error is not /$expected/: $last"
  if grep -Fq "Created $created" "$log"; then fail "$name: a Created line: $(grep -F "Created $created" "$log")"; fi
}

no_temporaries() {
  local left
  left=$(find "$project" -name '.qs-*')
  [ -z "$left" ] || fail "$1: temporary files left: $left"
}

re() { printf '%s' "$1" | sed 's/[][\.*^$()+?{}|/]/\\&/g'; } # a text as a regular expression

# A CHM file name that would replace something the user owns.
fresh
echo "notes of the user" >"$project/notes.txt"
mkdir -p "$project/Output/Help.chm"
echo "kept" >"$project/Output/Help.chm/inside.txt"
pristine="$work/pristine"
cp -r "$project" "$pristine"
refusals=(
  # OutputFileName              | refused file (relative) | why
  'Tiny.dpr|Tiny.dpr|it is an input of the build'
  'Source\Tiny.Shapes.pas|Source/Tiny.Shapes.pas|it is an input of the build'
  'Source\Tiny.inc|Source/Tiny.inc|it is an input of the build'
  'Source\images\square.png|Source/images/square.png|it is an input of the build'
  'Tiny.qsproj|Tiny.qsproj|it is an input of the build'
  'notes.txt|notes.txt|it is not a CHM file'
  'Source|Source|it is a folder'
  'Output\Help.chm|Output/Help.chm|it is a folder'
)
for row in "${refusals[@]}"; do
  IFS='|' read -r output refused why <<<"$row"
  rm -rf "$project" && cp -r "$pristine" "$project"
  set_output "$output"
  before=$(snapshot)
  run_env=(QUILLSTONE_HHC_TOOL="$fakes/crlf_lines")
  build refusal --theme learn
  failed_with "OutputFileName $output" "$(re "Refusing to write the CHM file over $project/$refused: $why")" ""
  [ "$(snapshot)" = "$before" ] || fail "OutputFileName $output: the project folder changed: $(diff <(echo "$before") <(snapshot) || true)"
done

# An earlier good build, then builds that fail: the earlier CHM file stays as it was.
fresh
chm="$project/Output/Tiny.chm"
run_env=(QUILLSTONE_HHC_TOOL="$fakes/crlf_lines")
build good
[ "$status" -eq 0 ] || fail "the good build: exit status $status: $(cat "$log")"
grep -Eq "Created $(re "$chm") \(" "$log" || fail "the good build: no Created line for the CHM: $(cat "$log")"
# Marked, so that any later compile shows, whatever the fake writes.
printf ' of the earlier build' >>"$chm"
cp "$chm" "$work/good.chm"
failures=(
  # compiler (fake) | environment (assignments apart by spaces) | expected error line (regular expression)
  "writes_no_help_file||$(re "hhc.exe wrote no CHM file: $chm (8 B) does not start with the HTML Help signature")"
  "exit_code|FAKE_EXIT_CODE=0|$(re "HHC5003: Error: Compilation failed. (hhc.exe exited with code 0)")"
  "chmcmd_writes_nothing||$(re "Can't find project file $project/Output/Html/Tiny.hhp (hhc.exe exited with code 0)")"
  "$(dirname "$exe")/../libexec/quillstone/hhc|QUILLSTONE_CHM_WRITER=chmcmd QUILLSTONE_CHMCMD=$work/no-chmcmd|$(re "$work/no-chmcmd not found: install Free Pascal's chmcmd (Debian package fp-utils) (hhc.exe exited with code 0)")"
)
for row in "${failures[@]}"; do
  IFS='|' read -r compiler environment expected <<<"$row"
  [[ $compiler == /* ]] || compiler="$fakes/$compiler"
  read -ra assignments <<<"$environment"
  run_env=(QUILLSTONE_HHC_TOOL="$compiler" "${assignments[@]}")
  build failure
  failed_with "compiler $(basename "$compiler")" "$expected" "$chm"
  cmp -s "$chm" "$work/good.chm" || fail "compiler $(basename "$compiler"): the earlier CHM file changed"
  no_temporaries "compiler $(basename "$compiler")"
done

# An image a comment names is missing: the build fails, and the CHM file is not replaced
# by one of a part of the site.
sed -i 's#images\\square.png#images\\missing.png#' "$project/Source/Tiny.Shapes.pas"
run_env=(QUILLSTONE_HHC_TOOL="$fakes/crlf_lines")
build missing-image
[ "$status" -ne 0 ] || fail "missing image: exit status 0"
grep -Fxq "Error: Failed to copy file from $project/Source/images/missing.png to $project/Output/Html/resources/missing.png." "$log" ||
  fail "missing image: no Error line for it: $(cat "$log")"
if grep -Fq "Created $chm" "$log"; then fail "missing image: a Created line for the CHM"; fi
cmp -s "$chm" "$work/good.chm" || fail "missing image: the earlier CHM file changed"
no_temporaries "missing image"

# Output folders that cannot be written.
if [ "$(id -u)" -ne 0 ] || ! command -v chattr >/dev/null; then
  echo "immutable folders need chattr as root: the rows of a folder that cannot be written are skipped"
else
  fresh
  mkdir -p "$project/Output/Html"
  if ! chattr +i "$project/Output/Html" 2>/dev/null; then
    echo "this file system has no immutable flag: the rows of a folder that cannot be written are skipped"
  else
    immutable+=("$project/Output/Html")
    for theme in learn legacy; do
      build "read-only-$theme" -f html --theme "$theme"
      failed_with "read-only pages of $theme" "Failed to (write to file|create directories) $(re "$project/Output/Html/")[^ ]+: Operation not permitted" "$project/Output/Html"
    done
    release
    run_env=(QUILLSTONE_HHC_TOOL="$fakes/crlf_lines")
    chm_folders=(
      # an earlier CHM file | expected error line
      "yes|$(re "Cannot move the earlier CHM file $chm aside: Operation not permitted")"
      "no|$(re "hhc.exe wrote no CHM file $chm: No such file or directory")"
    )
    for row in "${chm_folders[@]}"; do
      IFS='|' read -r earlier expected <<<"$row"
      build "chm-before" -f chm
      [ "$status" -eq 0 ] || fail "the build before the read-only CHM folder: $(cat "$log")"
      [ "$earlier" = yes ] || rm "$chm"
      before=$(snapshot)
      chattr +i "$project/Output" && immutable+=("$project/Output")
      build "read-only-chm-$earlier" -f chm
      failed_with "read-only CHM folder (an earlier CHM file: $earlier)" "$expected" "$chm"
      release
      diff <(echo "$before") <(snapshot) | grep '^[<>] [^ ]* ./Output/[^H]' &&
        fail "read-only CHM folder (an earlier CHM file: $earlier): its entries changed"
    done
  fi
fi
echo "CHM outputs refused, failed builds keep the earlier CHM, storage failures end the build with one line"
