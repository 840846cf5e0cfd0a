// Checks that a classic (legacy) site has one page per TOC url: every href of `tocData`
// in toc.js names a file of the site, and every page but the frame pages (index.html,
// toc.html) is one of them.
//
//   node tools/site-check/check_toc_pages.mjs Output/Html
//   -> "232 pages, one per TOC url" (exit 0)
//   -> "missing [ 'Foo.html' ] extra [ 'Bar.html' ]" (the first five of each), then exit 1
import fs from 'node:fs';
import path from 'node:path';

const site = process.argv[2];
if (!site) {
  console.error('usage: node check_toc_pages.mjs <site folder>');
  process.exit(2);
}
const tocData = new Function(fs.readFileSync(path.join(site, 'toc.js'), 'utf8') + '; return tocData;')();
const hrefs = new Set();
const walk = (ns) => ns.forEach((n) => { if (n.href) hrefs.add(n.href.split('#')[0]); walk(n.children || []); });
walk(tocData);
const pages = fs.readdirSync(site).filter((f) => f.endsWith('.html') && f !== 'index.html' && f !== 'toc.html');
const missing = [...hrefs].filter((h) => !fs.existsSync(path.join(site, h)));
const extra = pages.filter((p) => !hrefs.has(p));
if (missing.length || extra.length) {
  console.error('missing', missing.slice(0, 5), 'extra', extra.slice(0, 5));
  process.exit(1);
}
console.log(`${pages.length} pages, one per TOC url`);
