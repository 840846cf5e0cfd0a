#!/usr/bin/env bash
# `quillstone build` of the declarations fixture in both themes, as a user runs it: each
# site shows the declarations as written (constraints, interfaces, an attribute line, a
# deprecation with its message) in its syntax blocks, and the learn site's titles keep
# their type parameters and its Deprecated note the message. A property's syntax line
# shows the accessors its declaration wrote only when the project's ShowPropertyAccessors
# is on.
#   declaration_site_test.sh <quillstone> <fixture folder> <node> <work folder>
set -euo pipefail
exe=$1 fixture=$2 node=$3 work=$4
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$work" && mkdir -p "$work"
cp -r "$fixture" "$work/project"
cat >"$work/project/Decl.qsproj" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Project Version="1.0">
  <Title>Decl</Title>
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
    <Source>Lib.dpk</Source>
  </Sources>
  <Outputs>
    <Output Type="HTML">
      <Active>true</Active>
      <OutputDirectory>Output\Html</OutputDirectory>
    </Output>
  </Outputs>
</Project>
XML

# `shows SITE TEXT... [--none TEXT...]`: every TEXT before "--none" stands in the decoded
# text of some page of SITE, and no TEXT after it stands in any.
shows() {
  "$node" -e '
const fs = require("fs"), path = require("path");
const [site, ...args] = process.argv.slice(1);
const none = args.indexOf("--none");
const wanted = none < 0 ? args : args.slice(0, none), unwanted = none < 0 ? [] : args.slice(none + 1);
const decode = (s) => s.replace(/&lt;/g, "<").replace(/&gt;/g, ">").replace(/&quot;/g, "\"")
  .replace(/&#x27;|&#39;|&apos;/g, "\x27").replace(/&amp;/g, "&");
const pages = fs.readdirSync(site).filter((f) => f.endsWith(".html"))
  .map((f) => decode(fs.readFileSync(path.join(site, f), "utf8")));
let wrong = 0;
for (const w of wanted)
  if (!pages.some((p) => p.includes(w))) { console.error("not shown: " + JSON.stringify(w)); wrong++; }
for (const u of unwanted)
  if (pages.some((p) => p.includes(u))) { console.error("shown: " + JSON.stringify(u)); wrong++; }
process.exit(wrong ? 1 : 0);
' "$@"
}

declarations=(
  "type IRepository<T: TEntity, constructor> = interface(IInterface)"
  "function ReadBuffer<B: record>(const Count: Integer): B"
  "type TPool<K; V: class, constructor> = class(TObject)"
  "type TLazy<T> = class(TLazy, ILazy<T>, TFunc<T>)"
  $'[MVCNameAs(\'items\')]\nprocedure Items'
  "procedure Clear; deprecated 'Use Items instead'"
)

# Property lines with ShowPropertyAccessors on; off, each stops after its type.
accessors=(
  "property Count: Integer read FCount<"
  "property Cells[Index: Integer]: string read GetCell write SetCell; default<"
  "property Width: Double index 0 read GetSide write SetSide<"
  "property Count: Integer default 4<"
  "property Shape: IShape read FShape implements IShape<"
)
typed=(
  "property Count: Integer<"
  "property Cells[Index: Integer]: string<"
  "property Width: Double<"
  "property Shape: IShape<"
)

cd "$work/project"
"$exe" build -f html -q >/dev/null 2>"$work/classic.txt" || { cat "$work/classic.txt" >&2; fail "classic build"; }
shows Output/Html "${declarations[@]}" "${typed[@]}" --none "${accessors[@]}" || fail "classic site"

rm -rf Output
"$exe" build --theme learn -f html -q >/dev/null 2>"$work/learn.txt" || { cat "$work/learn.txt" >&2; fail "learn build"; }
shows Output/Html "${declarations[@]}" ">ReadBuffer<B> Method</h1>" "Deprecated</p><p>Use Items instead</p>" \
  "${typed[@]}" --none "${accessors[@]}" || fail "learn site"

sed -i 's|<ShowPropertyAccessors>false<|<ShowPropertyAccessors>true<|' Decl.qsproj
for theme in legacy learn; do
  rm -rf Output
  "$exe" build --theme $theme -f html -q >/dev/null 2>"$work/$theme.txt" || { cat "$work/$theme.txt" >&2; fail "$theme build with accessors"; }
  shows Output/Html "${accessors[@]}" || fail "$theme site with accessors"
done
echo "ok"
