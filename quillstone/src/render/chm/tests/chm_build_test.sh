#!/usr/bin/env bash
# `quillstone build --theme <theme> -v` on a copy of the sample with its HTML and CHM
# outputs active, as a user runs it, with the compiler the program finds by itself (our
# libexec/quillstone/hhc, which runs our own CHM writer): exit 0, the project and contents lines, the
# compiler's lines, "Created <abs>/Output/Chm/AcmeGeometry.chm (<size>) in ...". Then the
# CHM is opened by an independent reader (extract_chmLib of libchm-bin, else 7-Zip): every
# page of the site, every file the project lists (the theme's licence notices among them)
# and the contents file are inside, byte-equal, and the contents file lists every topic;
# with the learn theme also every
# TOC script and the search index, and the compiler finds every file the pages name (no
# "Error: Anchor" line). Files that were in the output folder before the build (an
# earlier build's page, the user's notes) are neither listed nor inside, by either reader
# (7-Zip's listing too, when 7zz is installed): the project lists exactly the files the
# build wrote, and the CHM holds exactly those and the contents file. Last,
# Ctrl-C while a (fake) compiler runs: "The operation was canceled", exit 1, the
# compiler's process group gone.
#   chm_build_test.sh <quillstone> <sample folder> <theme> <fake compilers folder> <work folder>
# Exits 77 (skipped) when this program has no renderer for the theme or no compiler is there.
set -euo pipefail
exe=$1 sample=$2 theme=$3 fakes=$4 work=$5
rm -rf "$work" && mkdir -p "$work"
cp -r "$sample" "$work/sample"
cd "$work/sample"
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -x "$(dirname "$exe")/../libexec/quillstone/quillstone-chm-writer" ] || command -v chmcmd >/dev/null ||
  { echo "neither our CHM writer nor chmcmd (fp-utils) is there: skipped"; exit 77; }
unset QUILLSTONE_HHC_TOOL
site="$work/sample/Output/Html"
# Not written by this build: they stay in the folder and out of the CHM.
strays=(notes-private.txt old-page.html old/stale.css)
mkdir -p "$site/old"
for f in "${strays[@]}"; do echo "not of this build: $f" >"$site/$f"; done

set +e
"$exe" build --theme "$theme" -v >"$work/out.txt" 2>"$work/err.txt"
status=$?
set -e
if grep -q "renderer of the $theme theme is not available" "$work/err.txt"; then
  echo "no $theme renderer in this build: skipped"
  exit 77
fi
[ $status -eq 0 ] || { cat "$work/err.txt" >&2; fail "exit status $status"; }
chm="$work/sample/Output/Chm/AcmeGeometry.chm"
err="$work/err.txt"
grep -Fxq " INFO Created CHM project file $site/AcmeGeometry.hhp" "$err" || fail "no project line"
grep -Fxq " INFO Created CHM contents file $site/AcmeGeometry.hhc" "$err" || fail "no contents line"
grep -Fxq " INFO  Writing CHM $chm" "$err" || fail "no line of the compiler"
size=$(stat -c %s "$chm")
[ "$size" -gt 0 ] || fail "empty CHM"
if grep -q "Error: Anchor" "$err"; then
  fail "the compiler misses files the pages name: $(grep -c "Error: Anchor" "$err") lines like $(grep -m1 "Error: Anchor" "$err")"
fi
grep -Eq "^ INFO Created $chm \\([0-9.]+ (B|KiB|MiB)\\) in " "$err" || fail "no Created line for the CHM: $(grep Created "$err" | tail -1)"
# The order of the lines: project, contents, the compiler's, the CHM.
awk -v chm="$chm" '
  /Created CHM project file/ { p = NR } /Created CHM contents file/ { c = NR }
  index($0, "Writing CHM " chm) { w = NR } index($0, "Created " chm " (") { f = NR }
  END { exit !(p && p < c && c < w && w < f) }' "$err" || fail "lines out of order"
leftovers=$(find "$site" "$(dirname "$chm")" -name '.qs-*' | wc -l)
[ "$leftovers" -eq 0 ] || fail "$leftovers temporary files left"
topics=$(sed -n "s|.*Created $site/index.html (\\([0-9,]*\\) topics) in .*|\\1|p" "$err" | tr -d ,)
[ -n "$topics" ] || fail "no Created line for the site"

# The independent readers: the files of the CHM as the first extracts them and as 7-Zip
# lists them, when it is installed.
x="$work/extracted"
sevenzip=$(command -v 7zz || command -v 7z || true)
if command -v extract_chmLib >/dev/null; then
  extract_chmLib "$chm" "$x" >/dev/null || fail "extract_chmLib cannot read the CHM"
elif [ -n "$sevenzip" ]; then
  "$sevenzip" x -o"$x" "$chm" >/dev/null || fail "7-Zip cannot read the CHM"
else
  echo "neither extract_chmLib (libchm-bin) nor 7-Zip (7zip) is installed: skipped"
  exit 77
fi
listing="$work/7zip-listing.txt"
: >"$listing"
if [ -n "$sevenzip" ]; then
  "$sevenzip" l -ba "$chm" >"$listing" || fail "7-Zip cannot list the CHM"
fi
python3 - "$site" "$x" "$topics" "$theme" "$listing" "${strays[@]}" <<'PY' || fail "the CHM does not hold the site"
import html.parser, os, sys
site, extracted, topics, theme, listing = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5]
strays = set(sys.argv[6:])
problems = []
# Every page, the contents file, and what the project's [Files] section lists. The
# classic theme's frame set (index.html, toc.html) is the browser's navigation, which a
# help viewer replaces with the contents file: it is no page of the help file.
frame_set = {'index.html', 'toc.html'} if theme == 'legacy' else set()
files = ['AcmeGeometry.hhc']
for folder, _, names in os.walk(site):
    for name in names:
        rel = os.path.relpath(os.path.join(folder, name), site)
        if rel in strays:
            continue
        if name.endswith('.html') and rel not in frame_set:
            files.append(rel)
        elif theme == 'learn' and rel.startswith('toc' + os.sep) and name.endswith('.js'):
            files.append(rel) # the navigation and the search of the pages
if theme == 'learn' and not any(f.startswith('toc' + os.sep) for f in files):
    problems.append('the site has no TOC scripts')
section = open(os.path.join(site, 'AcmeGeometry.hhp'), encoding='utf-8', newline='').read().split('[Files]\r\n')[1].split('\r\n\r\n')[0]
listed = [line.replace('\\', '/') for line in section.split('\r\n') if line]
if not listed:
    problems.append('the project lists no files')
if 'THIRD-PARTY-LICENSES.txt' not in listed:
    problems.append('the project does not list the licence notices of the theme')
# Exactly what the build wrote: every file of the folder but the strays, the project and
# the contents file; the CHM holds those, the contents file and nothing else, as each
# reader sees it (the compiler's own files, "#...", "$...", "::..." and its read-me
# "_#_README_#_", left out).
written = set()
for folder, _, names in os.walk(site):
    for name in names:
        written.add(os.path.relpath(os.path.join(folder, name), site))
written -= strays | {'AcmeGeometry.hhp', 'AcmeGeometry.hhc'}
if sorted(listed) != sorted(written):
    problems.append('the project does not list exactly the files the build wrote: %s more, %s missing'
                    % (sorted(set(listed) - written)[:5], sorted(written - set(listed))[:5]))
if len(set(listed)) != len(listed):
    problems.append('the project lists a file twice')
if listed != sorted(listed):
    problems.append('the project does not list its files in byte order')
own = lambda name: name[0] in '#$:' or name == '_#_README_#_'
extracted_names = set()
for folder, _, names in os.walk(extracted):
    for name in names:
        rel = os.path.relpath(os.path.join(folder, name), extracted)
        if not own(rel):
            extracted_names.add(rel)
views = {'the extracting reader': extracted_names}
# 7-Zip's lines: attributes ("D" first for a folder), size, name (a CHM gives no dates).
paths = set()
for line in open(listing, encoding='utf-8', errors='replace'):
    fields = line.rstrip('\n').split(None, 2)
    if len(fields) == 3 and not fields[0].startswith('D') and not own(fields[2]):
        paths.add(fields[2])
if paths:
    views['7-Zip'] = paths
expected = written | {'AcmeGeometry.hhc'}
for reader, names in views.items():
    for stray in sorted(strays & names):
        problems.append('%s finds a file the build did not write: %s' % (reader, stray))
    if names != expected:
        problems.append('%s finds other files than the build wrote: %s more, %s missing'
                        % (reader, sorted(names - expected)[:5], sorted(expected - names)[:5]))
files += listed
for rel in files:
    inside = os.path.join(extracted, rel)
    if not os.path.isfile(inside):
        problems.append('missing: ' + rel)
    elif open(inside, 'rb').read() != open(os.path.join(site, rel), 'rb').read():
        problems.append('differs: ' + rel)

class Sitemap(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.locals = []
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == 'param' and a.get('name') == 'Local':
            self.locals.append(a.get('value'))
sitemap = Sitemap()
sitemap.feed(open(os.path.join(extracted, 'AcmeGeometry.hhc'), encoding='utf-8').read())
pages = {url.split('#')[0] for url in sitemap.locals}
html_files = [f for f in files if f.endswith('.html')]
for page in sorted(pages):
    if page not in html_files:
        problems.append('the contents name a page the site lacks: ' + page)
if len(pages) != topics:
    problems.append('the contents name %d pages, the site has %d topics' % (len(pages), topics))
for p in problems[:20]:
    print(p, file=sys.stderr)
print('%d files inside, byte-equal; the contents list %d topics' % (len(files), len(pages)))
sys.exit(1 if problems else 0)
PY

# Ctrl-C while the compiler runs: the build stops, and the compiler's group with it.
export FAKE_PID_FILE="$work/helper.pid"
cp "$fakes/slow" "$work/slow" && chmod +x "$work/slow"
QUILLSTONE_HHC_TOOL="$work/slow" "$exe" build --theme "$theme" -v >/dev/null 2>"$work/err2.txt" &
pid=$!
for _ in $(seq 1 600); do
  grep -q "compiling slowly" "$work/err2.txt" 2>/dev/null && break
  sleep 0.1
done
grep -q "compiling slowly" "$work/err2.txt" || { kill -KILL $pid; fail "the fake compiler never spoke"; }
kill -INT $pid
set +e
wait $pid
status=$?
set -e
[ $status -eq 1 ] || fail "exit status $status after Ctrl-C"
grep -q "The operation was canceled" "$work/err2.txt" || { cat "$work/err2.txt" >&2; fail "no cancel message"; }
helper=$(cat "$FAKE_PID_FILE")
for _ in $(seq 1 100); do
  [ -e "/proc/$helper" ] && [ "$(awk '{print $3}' "/proc/$helper/stat" 2>/dev/null)" != Z ] || break
  sleep 0.05
done
if [ -e "/proc/$helper" ] && [ "$(awk '{print $3}' "/proc/$helper/stat" 2>/dev/null)" != Z ]; then
  fail "the compiler's helper $helper outlived the build"
fi
echo "CHM of $topics topics ($size bytes) checked; Ctrl-C ends the compiler"
