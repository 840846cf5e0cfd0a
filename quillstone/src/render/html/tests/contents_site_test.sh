#!/usr/bin/env bash
# `quillstone build` of the contents fixture in both themes, as a user runs it: two
# projects with a unit Shared each, units named index, Toc and CON, and a class whose
# overloads are partly private. Each build exits 0 without logging an error; the theme's
# own files keep their names; private overloads stay off the learn site; then, when a
# browser is given, both sites are opened in it (contents_browser_test.mjs).
#   contents_site_test.sh <quillstone> <fixture folder> <node> <work folder> [node_modules]
set -euo pipefail
exe=$1 fixture=$2 node=$3 work=$4 modules=${5:-}
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$work" && mkdir -p "$work"
cp -r "$fixture" "$work/project"
cat >"$work/project/Contents.qsproj" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Project Version="1.0">
  <Title>Contents</Title>
  <Summary></Summary>
  <Author></Author>
  <Email></Email>
  <Copyright></Copyright>
  <Comment></Comment>
  <Language>en-US</Language>
  <Charset>UTF-8</Charset>
  <HeaderHtml></HeaderHtml>
  <FooterHtml></FooterHtml>
  <CustomDefines></CustomDefines>
  <GlobalSearchPaths>false</GlobalSearchPaths>
  <ShowImplementationSection>false</ShowImplementationSection>
  <ShowPrivateMembers>false</ShowPrivateMembers>
  <ShowProtectedMembers>true</ShowProtectedMembers>
  <ShowInheritedMembers>false</ShowInheritedMembers>
  <ShowPropertyAccessors>false</ShowPropertyAccessors>
  <FileNamePolicy>0</FileNamePolicy>
  <CompilerVersion>27</CompilerVersion>
  <TargetPlatform>0</TargetPlatform>
  <Sources>
    <Source>PA.dpk</Source>
    <Source>PB.dpk</Source>
  </Sources>
  <Outputs>
    <Output Type="HTML">
      <Active>true</Active>
      <OutputDirectory>Output\Html</OutputDirectory>
    </Output>
  </Outputs>
</Project>
XML

# `build THEME`: builds the site into Output/<theme> with the log shown; an error
# logged or a failed build fails the test.
build() {
  local theme=$1
  rm -rf Output/Html
  "$exe" build --theme "$theme" -f html -v >/dev/null 2>"$work/$theme.txt" ||
    { cat "$work/$theme.txt" >&2; fail "$theme build"; }
  if grep -E 'ERROR|Missing slug' "$work/$theme.txt" >&2; then fail "$theme build logged an error"; fi
  mv Output/Html "Output/$theme"
}
has() { [ -f "$1" ] || fail "no file $1"; }
lacks() { [ ! -e "$1" ] || fail "unexpected file $1"; }

cd "$work/project"
mkdir -p Output

build learn
site=Output/learn
for f in toc/Shared.js toc/Shared-2.js toc/CON_.js CON_.html index-2.html Toc.html Shared-2.html; do has "$site/$f"; done
lacks "$site/toc/CON.js"
grep -q 'TBeta' "$site/toc/Shared-2.js" || fail "project B's script lacks TBeta"
if grep -q 'TBeta' "$site/toc/Shared.js"; then fail "project A's script shows TBeta"; fi
grep -q '<meta name="toc-key" content="Shared-2">' "$site/Shared.TCommon-2.html" ||
  fail "project B's TCommon does not show its unit's script"
grep -q '<meta name="toc-key" content="CON_">' "$site/CON_.html" || fail "CON_.html does not show toc/CON_.js"
# Private overloads stay off the site: the page of Fail lists the two public ones only,
# each with its anchor; Check, with one public overload, is that overload's page.
guard=$site/Shared.TGuard.Fail.html
has "$guard"
if grep -E 'Secret|id=""' "$guard" >&2; then fail "a private overload of Fail is published"; fi
grep -q 'Msg: string; Code: Integer' "$guard" || fail "the public overloads of Fail are missing"
check=$site/Shared.TGuard.Check.html
has "$check"
if grep -q 'Hidden' "$check"; then fail "the private overload of Check is published"; fi
grep -q 'Check(Value: Integer)' "$check" || fail "the public overload of Check is missing"

build legacy
site=Output/legacy
for f in index.html toc.html toc.js index-2.html Toc-2.html Shared-2.html; do has "$site/$f"; done
grep -q 'navigationFrame' "$site/index.html" || fail "index.html is not the frame set"
grep -q 'Look for:' "$site/toc.html" || fail "toc.html is not the contents page"

if [ -n "$modules" ]; then
  "$node" "$here/contents_browser_test.mjs" "$work/project/Output" "$modules"
fi
echo "ok"
