#!/usr/bin/env bash
# The CHM of the six spring4d packages: the tests' documentation project
# (quillstone/src/cli/tests/corpus/Spring4D.qsproj) with a CHM output added, built with
# each theme (learn, then the classic one) by `quillstone build` with the compiler it
# finds by itself (our libexec/quillstone/hhc around chmcmd). Two independent readers,
# extract_chmLib of libchm-bin and 7-Zip (7zz), must then each read the CHM back
# completely: every file of the site inside and byte-equal (pages, images, styles,
# scripts), the contents file naming as many pages as the site has topics, and the
# topic table, the URL and string tables, the system file and the full-text index there,
# the topic table with an entry for every topic. Each theme's site is also read as a
# reader sees it (site_text.py, as classic_site.sh does for the classic site on its own):
# no link text is a documentation id, and every property definition has its type but
# those of the pages spring4d_untyped_properties.txt names (republished from TDataSet,
# outside the corpus). $1 is the corpus folder. QUILLSTONE names another build of the
# program.
set -euo pipefail

corpus=$(cd "${1:?usage: chm.sh CORPUS_DIR}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
exe=${QUILLSTONE:-$root/build/bin/quillstone}
[ -x "$exe" ] || { echo "chm.sh: $exe is not built" >&2; exit 1; }
for tool in chmcmd extract_chmLib 7zz; do
  command -v $tool >/dev/null || { echo "chm.sh: $tool is not installed (.ci/packages.txt)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sed "s#<Source>[.\\\\]*shared\\\\corpus\\\\#<Source>$corpus/#" "$root/quillstone/src/cli/tests/corpus/Spring4D.qsproj" |
  sed 's#</Outputs>#  <Output Type="CHM">\n      <Active>true</Active>\n      <OutputFileName>Output\\Chm\\Spring4D.chm</OutputFileName>\n    </Output>\n  </Outputs>#' \
    >"$work/Spring4D.qsproj"
unset QUILLSTONE_HHC_TOOL
for theme in learn legacy; do
  rm -rf "$work/Output" "$work/by-libchm" "$work/by-7zip"
  status=0
  timeout 900 "$exe" build --theme $theme -v --manifest-path "$work/Spring4D.qsproj" >/dev/null 2>"$work/err" || status=$?
  if [ "$status" -ne 0 ]; then
    grep -v "Created topic" "$work/err" | tail -n 20 >&2
    echo "chm.sh: the $theme build failed with status $status" >&2
    exit 1
  fi
  site=$work/Output/Html chm=$work/Output/Chm/Spring4D.chm
  topics=$(sed -n "s|.*Created $site/index.html (\\([0-9,]*\\) topics) in .*|\\1|p" "$work/err" | tr -d ,)
  text=$(python3 "$root/.ci/corpus-checks/site_text.py" "$site" "$root/.ci/corpus-checks/spring4d_untyped_properties.txt") ||
    { echo "chm.sh: the text of the $theme site (above)" >&2; exit 1; }
  echo "$theme site text: $text"
  extract_chmLib "$chm" "$work/by-libchm" >/dev/null || { echo "chm.sh: extract_chmLib cannot read $chm" >&2; exit 1; }
  7zz x -y -o"$work/by-7zip" "$chm" >/dev/null || { echo "chm.sh: 7zz cannot read $chm" >&2; exit 1; }
  python3 - "$theme" "$site" "$topics" "$work/by-libchm" "$work/by-7zip" <<'PY'
import html.parser, os, sys
theme, site, topics, readers = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
files = []
for folder, _, names in os.walk(site):
    files += [os.path.relpath(os.path.join(folder, n), site) for n in names if not n.endswith('.hhp')]
pages = [f for f in files if f.endswith('.html')]
class Sitemap(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.locals = set()
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == 'param' and a.get('name') == 'Local':
            self.locals.add(a['value'].split('#')[0])
failed = False
for extracted in readers:
    reader = os.path.basename(extracted)
    bad = [f for f in files if not os.path.isfile(os.path.join(extracted, f))
           or open(os.path.join(extracted, f), 'rb').read() != open(os.path.join(site, f), 'rb').read()]
    s = Sitemap()
    s.feed(open(os.path.join(extracted, 'Spring4D.hhc'), encoding='utf-8').read())
    tables = ['#TOPICS', '#URLTBL', '#URLSTR', '#STRINGS', '#SYSTEM', '$FIftiMain']
    empty = [t for t in tables if not os.path.isfile(os.path.join(extracted, t)) or not os.path.getsize(os.path.join(extracted, t))]
    entries = os.path.getsize(os.path.join(extracted, '#TOPICS')) // 16 if '#TOPICS' not in empty else 0
    if bad or len(s.locals) != topics or empty or entries < topics:
        print('chm.sh (%s, read %s): %d of %d files missing or different (%s); the contents name %d pages for %d topics; '
              'missing or empty: %s; %d topic entries'
              % (theme, reader, len(bad), len(files), ', '.join(bad[:5]), len(s.locals), topics,
                 ', '.join(empty) or 'none', entries), file=sys.stderr)
        failed = True
if failed:
    sys.exit(1)
print('chm (%s): %d files (%d pages) read back byte-equal by %s; the contents name all %d topics; topic table, '
      'URL and string tables and full-text index there' % (theme, len(files), len(pages), ' and '.join(
          os.path.basename(r) for r in readers), topics))
PY
done
