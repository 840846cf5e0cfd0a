#!/usr/bin/env bash
# The CHM of the six spring4d packages: the tests' documentation project
# (quillstone/src/cli/tests/corpus/Spring4D.qsproj) with a CHM output added, built with
# each theme (learn, then the classic one) by `quillstone build` with the compiler it
# finds by itself (our libexec/quillstone/hhc, which runs our own CHM writer). Two independent readers,
# extract_chmLib of libchm-bin and 7-Zip (7zz), must then each read the CHM back
# completely: every file of the site inside and byte-equal (pages, images, styles,
# scripts), the contents file naming as many pages as the site has topics, and the
# topic table, the URL and string tables, the system file and the full-text index there,
# the topic table with an entry for every topic. The search is read back too: every
# word of every topic's title finds that topic, and the words of a few pages' text find
# those pages. Each theme's site is also read as a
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
for tool in extract_chmLib 7zz; do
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
# The search: the topics (#TOPICS -> #URLTBL -> #URLSTR, titles in #STRINGS) and the
# full-text index ($FIftiMain) as the viewer reads them.
import re, struct
def table(name):
    return open(os.path.join(readers[0], name), 'rb').read()
topics_t, urltbl, urlstr, strings, fti = (table(n) for n in ('#TOPICS', '#URLTBL', '#URLSTR', '#STRINGS', '$FIftiMain'))
if any(table(n) != open(os.path.join(readers[1], n), 'rb').read() for n in ('#TOPICS', '$FIftiMain')):
    print('chm.sh (%s): the readers do not read the same tables' % theme, file=sys.stderr)
    failed = True
def cstring(b, at):
    return b[at:b.index(b'\0', at)].decode('utf-8', 'replace')
urls, titles = [], []
for i in range(len(topics_t) // 16):
    _, title_at, url_at, _, _ = struct.unpack_from('<IIIHH', topics_t, 16 * i)
    urls.append(cstring(urlstr, struct.unpack_from('<I', urltbl, url_at + 8)[0] + 8))
    titles.append('' if title_at == 0xFFFFFFFF else cstring(strings, title_at))
def entity(m):  # a character reference to ASCII stands for its character; any other entity parts words
    ref = m.group(1)
    code = int(ref[2:], 16) if ref[:2] in ('#x', '#X') else int(ref[1:]) if ref[:1] == '#' else 0
    return chr(code) if 0 < code < 0x80 else ' '
def words(text):
    text = re.sub(r'&(#[xX][0-9a-fA-F]+|#[0-9]+|[A-Za-z0-9]+);', entity, text)
    return [w.lower() for w in re.findall(r'[A-Za-z0-9_\x80-\uffff]+', text)]
roots = fti[0x1F], fti[0x21], fti[0x23]
def encint(p):
    v = 0
    while True:
        c = fti[p]; p += 1; v = (v << 7) | (c & 0x7F)
        if c < 0x80:
            return v, p
def topics_of(at, size, count):
    bits = ''.join(format(b, '08b') for b in fti[at:at + size])
    pos, topic, found = 0, 0, []
    def scaled(root):
        nonlocal pos
        ones = 0
        while bits[pos] == '1':
            ones += 1; pos += 1
        pos += 1
        n = root + ones - 1 if ones else root
        v = int(bits[pos:pos + n] or '0', 2); pos += n
        return v | (1 << n) if ones else v
    for _ in range(count):
        topic += scaled(roots[0])
        for _ in range(scaled(roots[1])):
            scaled(roots[2])
        pos = (pos + 7) // 8 * 8
        found.append(topic)
    return found
entries = {}
node = struct.unpack_from('<I', fti, 8)[0]
for _ in range(struct.unpack_from('<H', fti, 0x18)[0] - 1):
    node = struct.unpack_from('<I', fti, node + 2 + 1 + fti[node + 2])[0]
previous = b''
while node:
    end = node + 4096 - struct.unpack_from('<H', fti, node + 6)[0]
    p = node + 8
    while p < end:
        n, prefix = fti[p] - 1, fti[p + 1]
        word = previous[:prefix] + fti[p + 2:p + 2 + n]; p += 2 + n
        context = fti[p]; p += 1
        count, p = encint(p)
        at = struct.unpack_from('<I', fti, p)[0]; p += 6
        size, p = encint(p)
        entries[(word.decode('utf-8', 'replace'), context)] = (at, size, count)
        previous = word
    node = struct.unpack_from('<I', fti, node)[0]
missing = []
title_words = {}
for i, title in enumerate(titles):
    for w in words(title):
        title_words.setdefault(w, set()).add(i)
for w, wanted in title_words.items():
    if (w, 1) not in entries or not wanted <= set(topics_of(*entries[(w, 1)])):
        missing.append('title word %r' % w)
for i in range(0, len(urls), max(1, len(urls) // 5)):
    page = open(os.path.join(site, urls[i]), encoding='utf-8', errors='replace').read()
    body = page[page.lower().find('<body'):] if '<body' in page.lower() else page
    body = re.sub(r'(?is)<(script|style)\b.*?</\1\s*>|<!--.*?-->|<[^>]*>', ' ', body)
    for w in sorted(set(words(body)))[:40]:
        if (w, 0) not in entries or i not in topics_of(*entries[(w, 0)]):
            missing.append('%r of %s' % (w, urls[i]))
if missing:
    print('chm.sh (%s): the search does not find %d words: %s' % (theme, len(missing), ', '.join(missing[:5])),
          file=sys.stderr)
    failed = True
if failed:
    sys.exit(1)
print('chm (%s): %d files (%d pages) read back byte-equal by %s; the contents name all %d topics; topic table, '
      'URL and string tables there; the search finds the %d words of all titles and the text of sampled pages'
      % (theme, len(files), len(pages), ' and '.join(os.path.basename(r) for r in readers), topics, len(title_words)))
PY
done
