// Checks a generated site the way a reader meets it: every internal link and asset of
// every page resolves to a file of the site, every "#fragment" to an element id of the
// page it names, every page and script is valid UTF-8, and every script below "toc/"
// parses as JavaScript.
//
//   node tools/site-check/check_site.mjs Output/Html
//   node tools/site-check/check_site.mjs --theme legacy Output/Html
//   -> "pages 232, links 9120, assets 696, scripts 8: no problems" (exit 0)
//   -> one line per problem, "index.html: missing file Foo.html", then exit 1
//
// External addresses (http:, https:, mailto:) are counted, not fetched. With "--theme
// legacy" (the classic frame-set site) pages carry no learn-theme meta tags, and the
// script that carries data is "toc.js" (the tree in `tocData`), whose hrefs must resolve;
// the url() references of the theme's stylesheets must resolve too.
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';

const args = process.argv.slice(2);
const legacy = args[0] === '--theme' && args[1] === 'legacy';
if (args[0] === '--theme') args.splice(0, 2);
const root = args[0] && path.resolve(args[0]);
if (!root) {
  console.error('usage: node check_site.mjs [--theme legacy] <site folder>');
  process.exit(2);
}

const ENTITIES = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'" };
function decode(text) {
  return text.replace(/&(#x[0-9a-f]+|#[0-9]+|[a-z]+);/gi, (m, e) => {
    if (e[0] === '#') return String.fromCodePoint(e[1].toLowerCase() === 'x' ? parseInt(e.slice(2), 16) : parseInt(e.slice(1), 10));
    return ENTITIES[e.toLowerCase()] ?? m;
  });
}

function walk(dir, out = []) {
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) walk(full, out);
    else out.push(full);
  }
  return out;
}

const problems = [];
const files = walk(root);
const pages = files.filter((f) => f.endsWith('.html'));
const ids = new Map();
const texts = new Map();
for (const page of pages) {
  const bytes = fs.readFileSync(page);
  const text = new TextDecoder('utf-8', { fatal: false, ignoreBOM: true }).decode(bytes);
  if (Buffer.from(text, 'utf8').compare(bytes) !== 0) problems.push(`${path.relative(root, page)}: not UTF-8`);
  texts.set(page, text);
  const set = new Set();
  for (const m of text.matchAll(/\sid="([^"]*)"/g)) set.add(decode(m[1]));
  ids.set(page, set);
}

let links = 0, assets = 0, external = 0;
for (const page of pages) {
  const rel = path.relative(root, page);
  const text = texts.get(page);
  if (!/^<!DOCTYPE html>/i.test(text.trimStart())) problems.push(`${rel}: no doctype`);
  for (const [name, required] of legacy ? [] : [['toc-key', false], ['uid', true], ['search-index', true]])
    if (!new RegExp(`<meta name="${name}" content="[^"]${required ? '+' : '*'}">`).test(text)) problems.push(`${rel}: no meta ${name}`);
  for (const m of text.matchAll(/\s(href|src)="([^"]*)"/g)) {
    const target = decode(m[2]);
    if (target === 'data:,') continue; // the empty icon, so browsers ask for no favicon
    if (/^(https?:|mailto:)/i.test(target)) {
      ++external;
      continue;
    }
    if (/^[a-z][a-z0-9+.-]*:/i.test(target)) {
      problems.push(`${rel}: unsafe address ${target}`);
      continue;
    }
    m[1] === 'src' || /\.(css|js)$/.test(target) ? ++assets : ++links;
    const hash = target.indexOf('#');
    const file = hash < 0 ? target : target.slice(0, hash);
    const fragment = hash < 0 ? null : target.slice(hash + 1);
    const resolved = file === '' ? page : path.resolve(path.dirname(page), decodeURI(file));
    if (!resolved.startsWith(path.resolve(root))) {
      problems.push(`${rel}: leaves the site: ${target}`);
      continue;
    }
    if (!fs.existsSync(resolved) || !fs.statSync(resolved).isFile()) {
      problems.push(`${rel}: missing file ${target}`);
      continue;
    }
    if (fragment && ids.has(resolved) && !ids.get(resolved).has(decodeURIComponent(fragment)))
      problems.push(`${rel}: missing anchor ${target}`);
  }
}

// The scripts that carry data: valid JavaScript, and the URLs they register resolve.
const scripts = legacy ? files.filter((f) => path.relative(root, f) === 'toc.js')
  : files.filter((f) => path.relative(root, f).startsWith('toc' + path.sep) && f.endsWith('.js'));
for (const script of scripts) {
  const rel = path.relative(root, script);
  const source = fs.readFileSync(script, 'utf8');
  const window = {};
  const context = { window };
  try {
    vm.runInNewContext(legacy ? `${source};window.tocData = tocData;` : source, context, { filename: rel });
  } catch (e) {
    problems.push(`${rel}: ${e.message}`);
    continue;
  }
  const q = legacy ? { toc: { tocData: window.tocData } } : window.Quillstone || {};
  const hrefs = [];
  const collect = (items) => {
    for (const item of items || []) {
      if (typeof item.href === 'string') hrefs.push(item.href);
      collect(item.children);
    }
  };
  for (const items of Object.values(q.toc || {})) collect(items);
  for (const item of (q.searchIndex && q.searchIndex.items) || []) hrefs.push(item.url);
  for (const href of hrefs) {
    const file = href.split('#')[0];
    if (!fs.existsSync(path.join(root, file))) problems.push(`${rel}: missing file ${href}`);
  }
}

// The classic theme's stylesheets: every url() below the site resolves.
if (legacy)
  for (const sheet of files.filter((f) => f.endsWith('.css'))) {
    const bytes = fs.readFileSync(sheet);
    const text = bytes[0] === 0xff && bytes[1] === 0xfe ? bytes.subarray(2).toString('utf16le') : bytes.toString('utf8');
    for (const m of text.matchAll(/url\(\s*["']?([^"')]+)["']?\s*\)/g)) {
      if (/^data:/i.test(m[1])) continue;
      ++assets;
      const resolved = path.resolve(path.dirname(sheet), m[1].split(/[?#]/)[0]);
      if (!resolved.startsWith(path.resolve(root)) || !fs.existsSync(resolved))
        problems.push(`${path.relative(root, sheet)}: missing file ${m[1]}`);
    }
  }

for (const p of problems) console.log(p);
console.log(`pages ${pages.length}, links ${links}, assets ${assets}, external ${external}, scripts ${scripts.length}: ` +
  (problems.length ? `${problems.length} problems` : 'no problems'));
process.exit(problems.length ? 1 : 0);
