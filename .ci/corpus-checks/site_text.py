#!/usr/bin/env python3
"""What a built site of the spring4d packages says, read as a reader sees it.

    python3 site_text.py SITE UNTYPED_LIST

SITE is a site of either theme. Every page's text is read with its markup removed and its
character references decoded, so a linked type or an accessor in a syntax line, or a code
element in a link, hides nothing. Two checks:

- No link text is a documentation id (``Spring.Lazy`1``, ``M:Spring.TArray.Sort``): neither
  on a page nor in the titles of the contents and search scripts the pages load.
- Every property page (its title ends in "Property") shows its definition, and every
  property definition (``property`` or ``class property``) names its type, but those of
  the pages UNTYPED_LIST names: properties that republish one of an ancestor outside the
  corpus, whose type no analysis can know. Those must be exactly the untyped ones, so an
  entry that gains its type, or a new untyped one, fails by page name.

Prints one summary line; exits 1 with the failures on standard error.
"""
import html
import json
import os
import re
import sys

PRE = re.compile(r'<pre\b[^>]*\bclass="[^"]*\bqs-(?:syntax|declaration)\b[^"]*"[^>]*>(.*?)</pre>', re.S)
LINK = re.compile(r'<a\b[^>]*>(.*?)</a>', re.S)
TITLE = re.compile(r'<title>(.*?)</title>', re.S)
TAG = re.compile(r'<[^>]*>')
# A title in the JSON of a contents or search script.
SCRIPT_TITLE = re.compile(r'"title"\s*:\s*("(?:[^"\\]|\\.)*")')
# A documentation id: a generic arity (`1, ``1) or a kind prefix (T:, M:, P:, ...).
DOC_ID = re.compile(r'`\d|^[NTFPME!]:[A-Za-z_&]')
PROPERTY = re.compile(r'(?:class\s+)?property\b')
TYPED_PROPERTY = re.compile(r'(?:class\s+)?property\s+&?\w+\s*(?:\[[^\]]*\])?\s*:\s*\S')
PROPERTY_PAGE = re.compile(r'\bProperty\s*(?:\||$)')


def text(markup):
    return ' '.join(html.unescape(TAG.sub('', markup)).split())


def read_list(path):
    names = set()
    with open(path, encoding='utf-8') as f:
        for line in f:
            line = line.split('#', 1)[0].strip()
            if line:
                names.add(line)
    return names


def main():
    if len(sys.argv) != 3:
        sys.exit('usage: site_text.py SITE UNTYPED_LIST')
    site, listed = sys.argv[1], read_list(sys.argv[2])
    failures = []
    links = id_links = 0
    definitions = property_pages = 0
    untyped = {}
    for folder, _, names in os.walk(site):
        for name in sorted(names):
            path = os.path.join(folder, name)
            page = os.path.relpath(path, site)
            if name.endswith('.js'):
                with open(path, encoding='utf-8-sig', errors='replace') as f:
                    for m in SCRIPT_TITLE.finditer(f.read()):
                        title = json.loads(m.group(1))
                        links += 1
                        if DOC_ID.search(title):
                            id_links += 1
                            failures.append('%s: a contents title is a documentation id: %s' % (page, title))
                continue
            if not name.endswith('.html'):
                continue
            with open(path, encoding='utf-8-sig', errors='replace') as f:
                markup = f.read()
            for m in LINK.finditer(markup):
                links += 1
                label = text(m.group(1))
                if DOC_ID.search(label):
                    id_links += 1
                    failures.append('%s: a link text is a documentation id: %s' % (page, label))
            title = TITLE.search(markup)
            is_property_page = bool(title and PROPERTY_PAGE.search(text(title.group(1))))
            property_pages += is_property_page
            shown = [d for d in (text(m.group(1)) for m in PRE.finditer(markup)) if PROPERTY.match(d)]
            if is_property_page and not shown:
                failures.append('%s: a property page without a property definition' % page)
            definitions += len(shown)
            for d in shown:
                if not TYPED_PROPERTY.match(d):
                    untyped[name[:-len('.html')]] = d
    for stem in sorted(set(untyped) - listed):
        failures.append('%s.html: a property definition without a type: %s' % (stem, untyped[stem]))
    for stem in sorted(listed - set(untyped)):
        failures.append('%s.html: listed as untyped, but no untyped property definition is there '
                        '(take it off %s)' % (stem, os.path.basename(sys.argv[2])))
    if failures:
        for line in failures[:40]:
            print('site_text.py: ' + line, file=sys.stderr)
        if len(failures) > 40:
            print('site_text.py: ... and %d more' % (len(failures) - 40), file=sys.stderr)
        sys.exit(1)
    print('%d property definitions on %d property pages, %d of them without a type as listed '
          '(republished from outside the corpus); %d link texts, none a documentation id'
          % (definitions, property_pages, len(untyped), links))


if __name__ == '__main__':
    main()
