#!/usr/bin/env bash
# `quillstone build` of tests/fixtures/links in one theme, as a user runs it, and what its
# pages say about the code: a cref with a parameter list links to the overload whose
# parameter types it writes, one that no overload has is a warning and no link; a cref
# without text shows the name as written (TLazy<T>, never a documentation ID); overloads
# are listed in declaration order with their parameter lists, and each overload page of
# the classic theme has its own title; the inheritance line names each type in full;
# a see without a cref is a warning and keeps its address on the page.
#   links_build_test.sh <quillstone> <fixture folder> <work folder> legacy|learn
set -euo pipefail
exe=$1 fixture=$2 work=$3 theme=$4
failures=0
# A failed check is reported and counted; the script fails at the end.
check_failed() { echo "FAIL ($theme): $*" >&2; failures=$((failures + 1)); }
fail() { echo "FAIL ($theme): $*" >&2; exit 1; }
rm -rf "$work" && mkdir -p "$work" && cp -r "$fixture" "$work/links"
cd "$work/links"
"$exe" build --manifest-path Links.qsproj -f html --theme "$theme" >/dev/null 2>"$work/err.txt" ||
  { cat "$work/err.txt" >&2; fail "build failed"; }
site="$work/links/Output/Html"

# Warnings: the cref no overload answers, and the see without a cref.
for warning in "Links.pas:24:15: Cref unresolved 'WillRaise(Integer)'" \
               "Links.pas:36:34: Xml doc syntax error: cref attribute is required"; do
  grep -qF -- "$warning" "$work/err.txt" || check_failed "no warning \"$warning\": $(cat "$work/err.txt")"
done

# page|text the page holds, in this theme's markup; page|text|later: both, the second
# after the first.
legacy_checks=(
  'Links.TChecker.Run.html|<a href="Links.TChecker.WillRaise(TTestLocalMethod,string).html" title="">WillRaise(TTestLocalMethod,string)</a>'
  'Links.TChecker.Run.html|<a href="Links.TChecker.WillRaise(TTestMethod,string).html" title="">TChecker.WillRaise(Links.TTestMethod, String)</a>'
  'Links.TChecker.Run.html|<span title="">WillRaise(Integer)</span>'
  'Links.TChecker.Next.html|A: <a href="Links.TChecker.Fill(array-of-TVarRec).html" title="">Fill(array of const)</a>, B: <a href="Links.TChecker.Fill(array-of-Integer).html" title="">Fill(array of Integer)</a>, C: <a href="Links.TChecker.Fill(Void,Integer).html" title="">Fill(Void, Integer)</a>.'
  'Links.TLazy(T).html|see <a href="Links.TLazy(T).html" title="">TLazy&lt;T&gt;</a> and <a href="Links.TLazy.html" title="">TLazy</a>.'
  'Links.html|The untyped base, https://example.com/base.'
  'Links.TLazy.html|The untyped base, https://example.com/base.'
  'Links.TChecker.html|>AreEqual(Integer, Integer)</a>|>AreEqual(string, string)</a>'
  'Links.TChecker.html|>AreEqual(string, string)</a>|>AreEqual(Double, Double, Double)</a>'
  'Links.TChecker.html|>WillRaise(TTestMethod, string)</a>|>WillRaise(TTestLocalMethod, string)</a>'
  'Links.TChecker.AreEqual(Integer,Integer).html|<title>TChecker.AreEqual(Integer, Integer) Method</title>'
  'Links.TChecker.AreEqual(Double,Double,Double).html|<title>TChecker.AreEqual(Double, Double, Double) Method</title>'
  'Links.TChecker.Run.html|<title>TChecker.Run Method</title>'
  'Links.TLazy(T).html|<a href="Links.TLazy.html" title="">Links.TLazy</a><ul><li><b>Links.TLazy&lt;T&gt;</b>'
)
learn_checks=(
  'Links.TChecker.Run.html|<a href="Links.TChecker.WillRaise.html#WillRaise-2" data-linktype="relative-path">WillRaise(TTestLocalMethod,string)</a>'
  'Links.TChecker.Run.html|<a href="Links.TChecker.WillRaise.html#WillRaise" data-linktype="relative-path">TChecker.WillRaise(Links.TTestMethod, String)</a>'
  'Links.TChecker.WillRaise.html|<h2>WillRaise(TTestMethod, string)</h2>|<h2>WillRaise(TTestLocalMethod, string)</h2>'
  'Links.TLazy(T).html|TLazy&lt;T&gt;</a> and <a href="Links.TLazy.html" data-linktype="relative-path">TLazy</a>.'
  'Links.TLazy(T).html|<dt>Inheritance</dt><dd>System.TObject &rarr; <a href="Links.TChecker.html" data-linktype="relative-path">Links.TChecker</a> &rarr; <a href="Links.TLazy.html" data-linktype="relative-path">Links.TLazy</a> &rarr; Links.TLazy&lt;T&gt;</dd>'
  'Links.TLazy.html|The untyped base, https:&#x2f;&#x2f;example.com&#x2f;base.'
)
checks_name="${theme}_checks[@]"
for check in "${!checks_name}"; do
  IFS='|' read -r page text later <<<"$check"
  [ -f "$site/$page" ] || fail "no page $page"
  content=$(cat "$site/$page")
  [[ $content == *"$text"*"$later"* ]] || check_failed "$page lacks \"$text\"${later:+ followed by \"$later\"}"
done
# No link text anywhere is a documentation ID.
if grep -rlE '>[A-Za-z.]+`[0-9]+<' "$site" --include='*.html'; then check_failed "a link text is a documentation ID"; fi
[ "$failures" -eq 0 ] || fail "$failures checks failed"
echo "links ($theme): ok"
