#!/usr/bin/env bash
# `quillstone build` of a small project in both themes, as a user runs it: the syntax
# block of each page shows the declaration as the source wrote it (enumeration members
# with their values, property types, a republished property's type, defaults as spelt,
# an alias type of a parameter, field, property or result), the parameter list, the
# Returns and the property's value link the alias, and an overload's page in the classic
# theme is named by its parameter types as written.
#   declarations_site_test.sh <quillstone> <project fixture> <sources fixture> <work folder>
set -euo pipefail
exe=$1 project=$2 sources=$3 work=$4
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$work" && mkdir -p "$work"
cp "$project"/* "$sources"/* "$work/"
cd "$work"

# The syntax block of a page ("qs-syntax" in the classic theme, the definition's code in
# the learn theme), its entities decoded.
syntax() {
  python3 - "$1" "$2" <<'PY'
import html, re, sys
page, theme = open(sys.argv[1], encoding='utf-8').read(), sys.argv[2]
pattern = r'<pre class="qs-syntax">(.*?)</pre>' if theme == 'classic' else r'<pre[^>]*><code class="language-delphi">(.*?)</code></pre>'
m = re.search(pattern, page, re.S)
print(html.unescape(m.group(1)) if m else '(no syntax block)')
PY
}

check_site() {
  local theme=$1 site="$work/Output/Html"
  while IFS='|' read -r page expected; do
    got=$(syntax "$site/$page.html" "$theme")
    [ "$got" = "$expected" ] || fail "$theme $page: got '$got', expected '$expected'"
  done <<'CASES'
Declared.TLazyKind|type TLazyKind = (lkNone, lkFunc, lkRecord, lkInterface)
Declared.TLevel|type TLevel = (lvLow = 1, lvMid, lvHigh = 10)
Declared.TMiddle|type TMiddle = lkFunc..lkRecord
Declared.TBase.Value|property Value: Integer
Declared.TBase.Items|property Items[Index: Integer]: string
Declared.TBox(T).Content|property Content: T
Declared.TDerived.Value|property Value: Integer
Declared.TDerived.Items|property Items[Index: Integer]: string
Declared.Run|procedure Run(const Done: TCallback; Again: TAction; const Who: TName; const Text: string)
Declared.TNamed.FName|var FName: TName
Declared.TNamed.Caller|function Caller: TCallback
Declared.TNamed.NameAt|function NameAt(Index: Integer): TName
Declared.TNamed.Name|property Name: TName
Declared.TNamed.Names|property Names[Index: Integer]: TName
Declared.Show|procedure Show(Kind: TLazyKind = lkRecord; Styles: TStyles = []; const Caption: string = 'Say ''hi'' (* twice *)'; Count: Integer = 2 * 3)
CASES
  for page in Run TNamed.Caller TNamed.FDone; do
    grep -q 'href="Declared.TCallback.html"' "$site/Declared.$page.html" || fail "$theme $page: the alias type is not linked"
  done
  for page in TNamed.Name TNamed.Names; do
    grep -q 'href="Declared.TName.html"' "$site/Declared.$page.html" || fail "$theme $page: the alias type is not linked"
  done
}

for theme in classic learn; do
  rm -rf Output
  args=(-f html)
  [ $theme = learn ] && args+=(--theme learn)
  "$exe" build "${args[@]}" >"$work/out.txt" 2>"$work/err.txt" || { cat "$work/err.txt" >&2; fail "$theme build"; }
  check_site $theme
  if [ $theme = classic ]; then
    for page in 'Notify(TCallback,string)' 'Notify(string)'; do
      [ -f "Output/Html/Declared.$page.html" ] || fail "classic: no page Declared.$page.html: $(cd Output/Html && ls Declared.Notify*)"
    done
  fi
done
echo "declarations checked in both themes"
