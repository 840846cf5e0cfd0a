#!/usr/bin/env bash
# The CHM of the six spring4d packages: the tests' documentation project
# (quillstone/src/cli/tests/corpus/Spring4D.qsproj) with a CHM output added, built with
# the learn theme by `quillstone build` with the compiler it finds by itself (our
# libexec/quillstone/hhc around chmcmd). The CHM must then be read back completely by an
# independent reader (extract_chmLib of libchm-bin): every page of the site inside and
# byte-equal, and the contents file naming as many pages as the site has topics. $1 is the
# corpus folder. QUILLSTONE names another build of the program.
set -euo pipefail

corpus=$(cd "${1:?usage: chm.sh CORPUS_DIR}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
exe=${QUILLSTONE:-$root/build/bin/quillstone}
[ -x "$exe" ] || { echo "chm.sh: $exe is not built" >&2; exit 1; }
for tool in chmcmd extract_chmLib; do
  command -v $tool >/dev/null || { echo "chm.sh: $tool is not installed (.ci/packages.txt)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sed "s#<Source>[.\\\\]*shared\\\\corpus\\\\#<Source>$corpus/#" "$root/quillstone/src/cli/tests/corpus/Spring4D.qsproj" |
  sed 's#</Outputs>#  <Output Type="CHM">\n      <Active>true</Active>\n      <OutputFileName>Output\\Chm\\Spring4D.chm</OutputFileName>\n    </Output>\n  </Outputs>#' \
    >"$work/Spring4D.qsproj"
unset QUILLSTONE_HHC_TOOL
status=0
timeout 900 "$exe" build --theme learn -v --manifest-path "$work/Spring4D.qsproj" >/dev/null 2>"$work/err" || status=$?
if [ "$status" -ne 0 ]; then
  grep -v "Created topic" "$work/err" | tail -n 20 >&2
  echo "chm.sh: the build failed with status $status" >&2
  exit 1
fi
site=$work/Output/Html chm=$work/Output/Chm/Spring4D.chm
topics=$(sed -n "s|.*Created $site/index.html (\\([0-9,]*\\) topics) in .*|\\1|p" "$work/err" | tr -d ,)
extract_chmLib "$chm" "$work/extracted" >/dev/null || { echo "chm.sh: extract_chmLib cannot read $chm" >&2; exit 1; }
python3 - "$site" "$work/extracted" "$topics" <<'PY'
import html.parser, os, sys
site, extracted, topics = sys.argv[1], sys.argv[2], int(sys.argv[3])
pages = []
for folder, _, names in os.walk(site):
    pages += [os.path.relpath(os.path.join(folder, n), site) for n in names if n.endswith('.html')]
bad = [p for p in pages if not os.path.isfile(os.path.join(extracted, p))
       or open(os.path.join(extracted, p), 'rb').read() != open(os.path.join(site, p), 'rb').read()]
class Sitemap(html.parser.HTMLParser):
    locals = set()
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == 'param' and a.get('name') == 'Local':
            self.locals.add(a['value'].split('#')[0])
s = Sitemap()
s.feed(open(os.path.join(extracted, 'Spring4D.hhc'), encoding='utf-8').read())
if bad or len(s.locals) != topics:
    print('chm.sh: %d of %d pages missing or different (%s); the contents name %d pages for %d topics'
          % (len(bad), len(pages), ', '.join(bad[:5]), len(s.locals), topics), file=sys.stderr)
    sys.exit(1)
print('chm: %d pages read back byte-equal, the contents name all %d topics' % (len(pages), topics))
PY
