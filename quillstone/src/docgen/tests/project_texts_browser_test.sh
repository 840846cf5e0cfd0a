#!/usr/bin/env bash
# `quillstone build` in both themes of a project whose text fields (title, summary, author,
# e-mail, copyright, comment, footer class) hold markup and script, and of the same
# project with plain texts; every page of each site is opened in headless chromium.
#   project_texts_browser_test.sh <quillstone> <fixture> <node> <node_modules> <work folder>
set -euo pipefail
exe=$1 fixture=$2 node=$3 modules=$4 work=$5
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work" && mkdir -p "$work"
cp -r "$fixture" "$work/hostile"
cp -r "$fixture" "$work/plain"
# The plain project: every text field a word, the header and footer as they are.
python3 - "$work/plain/Texts.qsproj" <<'PY'
import re, sys
path = sys.argv[1]
text = open(path, encoding='utf-8').read()
for field in ('Title', 'Summary', 'Author', 'Email', 'Copyright', 'Comment', 'FooterClass'):
    text, n = re.subn(rf'<{field}>.*?</{field}>', f'<{field}>Plain{field}</{field}>', text, flags=re.S)
    assert n == 1, field
open(path, 'w', encoding='utf-8').write(text)
PY
sites=()
for project in hostile plain; do
  for theme in legacy learn; do
    (cd "$work/$project" && "$exe" build -f html --theme "$theme" -q)
    mv "$work/$project/Output/Html" "$work/$project-$theme"
    rm -rf "$work/$project/Output"
  done
done
"$node" "$here/project_texts_browser_test.mjs" "$modules" \
  "$work/hostile-legacy" "$work/plain-legacy" "$work/hostile-learn" "$work/plain-learn"
