#!/usr/bin/env bash
# `quillstone build` with the default (legacy) theme on a copy of the sample, as a user
# runs it: exit 0, the documentation warnings and no Error line, "Created <abs>/Output/
# Html/index.html (N topics) in ..." with N the number of topic pages, index.html with its
# byte-order mark, toc.html, toc.js, the 173 theme files, one page per TOC url, a site our
# link checker finds whole. Then the same build with a hostile project title and header.
#   site_build_test.sh <quillstone> <sample folder> <node> <check_site.mjs> <work folder>
set -euo pipefail
exe=$1 sample=$2 node=$3 checker=$4 work=$5
source "$(dirname "$checker")/sample_build.sh"
copy_sample "$sample" "$work"
build_sample "$exe" "$work" -f html
site="$work/sample/Output/Html"
for f in index.html toc.html toc.js; do [ -s "$site/$f" ] || fail "missing or empty $f"; done
[ "$(head -c 3 "$site/index.html" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "index.html has no byte-order mark"
themes=$(find "$site/themes/legacy" -type f | wc -l)
[ "$themes" -eq 173 ] || fail "$themes theme files, not 173"
topics=$(($(find "$site" -maxdepth 1 -name '*.html' | wc -l) - 2))
grep -Eq "Created $site/index.html \\($topics topics\\) in " "$work/err.txt" ||
  fail "no Created line for $topics topics: $(grep Created "$work/err.txt" | tail -1)"
leftovers=$(find "$site" -name '*.tmp*' -o -name '.qs-*' | wc -l)
[ "$leftovers" -eq 0 ] || fail "$leftovers temporary files left"
# One page per TOC url: every href of tocData is a file, and every page but the frame
# pages is one of them.
"$node" "$(dirname "$checker")/check_toc_pages.mjs" "$site" || fail "pages and TOC urls differ"
"$node" "$checker" --theme legacy "$site" || fail "link checker"
# Topic pages share their style and frame script (themes/legacy/css/presentation.css,
# js/qs.js): no page repeats a style block, and the script in its head is one call.
"$node" -e '
const fs = require("fs"), site = process.argv[1], bad = [];
for (const name of fs.readdirSync(site).filter((n) => n.endsWith(".html") && n !== "index.html" && n !== "toc.html")) {
  const text = fs.readFileSync(site + "/" + name, "utf8");
  const head = text.slice(0, text.indexOf("</head>"));
  const inline = [...head.matchAll(/<script type="text\/javascript">([\s\S]*?)<\/script>/g)].map((m) => m[1]);
  if (/<style/i.test(head) || inline.length !== 1 || !/^qsTopicFrame\("[^\n]*", "index.html"\);$/.test(inline[0]) ||
      head.indexOf("themes/legacy/js/qs.js") < 0 || head.indexOf("themes/legacy/js/qs.js") > head.indexOf("qsTopicFrame("))
    bad.push(name);
}
if (bad.length) { console.error(bad.length + " pages carry their own style or frame script: " + bad.slice(0, 3)); process.exit(1); }
' "$site" || fail "topic pages do not share their style and frame script"

# A title and a header with quotes, a backslash, markup and a line separator stay inside
# their strings and elements.
title=$'A "B" \\ C </script> <!-- \u2028 & D'
set_project_title "$work/sample/Sample.qsproj" "$title" '&lt;h3 class="hdr"&gt;&lt;%TopicTitle%&gt;&lt;/h3&gt;'
rm -rf "$site"
"$exe" build -f html -q >/dev/null 2>"$work/err2.txt" || { cat "$work/err2.txt" >&2; fail "hostile title build"; }
"$node" "$checker" --theme legacy "$site" || fail "link checker (hostile title)"
"$node" -e '
const fs = require("fs"), site = process.argv[1], title = process.argv[2];
const index = fs.readFileSync(site + "/index.html", "utf8");
const shown = /<title>([^<]*)<\/title>/.exec(index)[1];
const decoded = shown.replace(/&quot;/g, "\"").replace(/&#x27;/g, "\x27").replace(/&lt;/g, "<").replace(/&gt;/g, ">")
  .replace(/&#x60;/g, "`").replace(/&#x3D;/g, "=").replace(/&amp;/g, "&");
if (decoded !== title) { console.error("index.html title came back as " + JSON.stringify(decoded)); process.exit(1); }
for (const m of index.matchAll(/<script type="text\/javascript">([\s\S]*?)<\/script>/g)) new Function(m[1]);
' "$site" "$title" || fail "hostile title in index.html"
# The title in the header is HTML-escaped: TObjectPool<T> shows as written.
grep -qF '<h3 class="hdr">TObjectPool&lt;T&gt; Class</h3>' \
  "$site/Acme.Geometry.Collections.TObjectPool(T).html" || fail "the page title in the header is not escaped"
first=$("$node" -e 'const fs = require("fs");
console.log(new Function(fs.readFileSync(process.argv[1], "utf8") + "; return tocData;")()[0].href)' "$site/toc.js")
for page in "$site"/Acme.Geometry.Shapes.TShape.html "$site/$first"; do
  "$node" -e '
const fs = require("fs"), text = fs.readFileSync(process.argv[1], "utf8");
const scripts = [...text.matchAll(/<script type="text\/javascript">([\s\S]*?)<\/script>/g)];
if (!scripts.length) { console.error("no header script"); process.exit(1); }
for (const m of scripts) new Function(m[1]);
' "$page" || fail "header script of $page does not parse"
done
echo "site of $topics topics checked"
