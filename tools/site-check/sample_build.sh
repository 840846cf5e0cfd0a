# The start that the site build tests share, sourced after `set -euo pipefail`:
#
#   source "$(dirname "$checker")/sample_build.sh"
#   copy_sample "$sample" "$work"                 # a fresh <work>/sample, the current folder
#   build_sample "$exe" "$work" --theme learn -f html
#   set_project_title "$work/sample/Sample.qsproj" "$title" ["$header_html"]
#
# `fail` prints "FAIL: <text>" and ends the test with status 1. `build_sample` runs
# `<quillstone> build <args>` with standard output in <work>/out.txt and standard error in
# <work>/err.txt, and fails on an exit status other than 0 (showing the standard error),
# when there are no documentation warnings, and on an "Error:" line. `set_project_title`
# writes the title (XML-escaped) into the project's <Title> and, when given and the
# project has a <HeaderHtml>, the header (taken as it is) into that.
fail() { echo "FAIL: $*" >&2; exit 1; }

copy_sample() {
  rm -rf "$2" && mkdir -p "$2"
  cp -r "$1" "$2/sample"
  cd "$2/sample"
}

build_sample() {
  local exe=$1 work=$2 status
  shift 2
  set +e
  "$exe" build "$@" >"$work/out.txt" 2>"$work/err.txt"
  status=$?
  set -e
  [ $status -eq 0 ] || { cat "$work/err.txt" >&2; fail "exit status $status"; }
  grep -q "^Warning: Bad XML documentation comment$" "$work/err.txt" || fail "no documentation warnings"
  if grep -q "^Error:" "$work/err.txt"; then fail "an Error line: $(grep '^Error:' "$work/err.txt")"; fi
}

set_project_title() {
  python3 - "$@" <<'PY'
import sys, re
path, title = sys.argv[1], sys.argv[2]
text = open(path, encoding='utf-8').read()
esc = title.replace('&', '&amp;').replace('<', '&lt;').replace('>', '&gt;')
text = re.sub(r'<Title>.*?</Title>', lambda m: '<Title>' + esc + '</Title>', text, count=1)
if len(sys.argv) > 3 and '<HeaderHtml>' in text:
    header = sys.argv[3]
    text = re.sub(r'<HeaderHtml>.*?</HeaderHtml>', lambda m: '<HeaderHtml>' + header + '</HeaderHtml>', text, count=1, flags=re.S)
open(path, 'w', encoding='utf-8').write(text)
PY
}
