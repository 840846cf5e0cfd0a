// The contents fixture's two sites in headless chromium (Debian chromium driven by
// puppeteer-core), opened from file:// and from a loopback HTTP server:
//
//   node contents_browser_test.mjs <output folder holding learn/ and legacy/> <node_modules>
//
// Two projects PA and PB have a unit Shared each. Each unit's pages show their own
// project's tree: in the learn site the tree of PB's Shared (and of its TCommon) lists
// TBeta, not TAlpha, and marks the page; in the classic frame set PB's pages mark the
// node below PB. The classic index.html is the frame set and toc.html its contents, the
// units index and Toc having pages of other names; the unit CON's learn page shows its
// tree. No page logs a console error, throws or fails a request.
import path from 'node:path';
import { puppeteerIn, visitSite } from '../../../../../tools/site-check/chromium.mjs';

const [outputArg, modulesArg] = process.argv.slice(2);
if (!outputArg || !modulesArg) {
  console.error('usage: node contents_browser_test.mjs <output folder> <node_modules>');
  process.exit(2);
}
const output = path.resolve(outputArg);
const puppeteer = puppeteerIn(path.resolve(modulesArg));
const TIMEOUT_MS = 15000;
const CONTENT_TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.gif': 'image/gif', '.png': 'image/png', '.txt': 'text/plain' };

const failures = [];
function check(cond, what) {
  if (!cond) failures.push(what);
  console.log(`${cond ? 'ok  ' : 'FAIL'} ${what}`);
}

async function newPage(browser, problems) {
  const page = await browser.newPage();
  page.setDefaultTimeout(TIMEOUT_MS);
  page.on('console', (m) => { if (m.type() === 'error') problems.push(`console: ${m.text()} (${m.location().url})`); });
  page.on('pageerror', (e) => problems.push(`exception: ${e.message} (${page.url()})`));
  page.on('requestfailed', (r) => problems.push(`request failed: ${r.url()} ${r.failure() && r.failure().errorText}`));
  page.on('response', (r) => { if (r.status() >= 400) problems.push(`HTTP ${r.status()}: ${r.url()}`); });
  return page;
}

// The learn site: each page's tree is its own unit's.
async function learn(browser, base, mode) {
  const problems = [];
  const page = await newPage(browser, problems);
  const cases = [
    { file: 'Shared.html', current: 'Shared', has: 'TAlpha', lacks: 'TBeta' },
    { file: 'Shared-2.html', current: 'Shared', has: 'TBeta', lacks: 'TAlpha' },
    { file: 'Shared.TCommon.html', current: 'Shared.TCommon', has: 'TAlpha', lacks: 'TBeta' },
    { file: 'Shared.TCommon-2.html', current: 'Shared.TCommon', has: 'TBeta', lacks: 'TAlpha' },
    { file: 'CON_.html', current: 'CON', has: 'Beep', lacks: 'TAlpha' },
    { file: 'index-2.html', current: 'index', has: 'Open', lacks: 'TAlpha' },
  ];
  for (const c of cases) {
    await page.goto(base + c.file, { waitUntil: 'load' });
    await page.waitForSelector('#qs-tree .qs-tree-item').catch(() => {});
    const titles = await page.$$eval('#qs-tree .qs-tree-label', (els) => els.map((e) => e.textContent));
    const current = await page.$eval('#qs-tree .is-current', (li) => li.dataset.id).catch(() => null);
    check(titles.includes(c.has) && !titles.includes(c.lacks),
      `learn ${mode}: ${c.file} shows its own unit's tree (${c.has}, not ${c.lacks})`);
    check(current === c.current, `learn ${mode}: ${c.file} marks itself in the tree (${current})`);
  }
  await page.goto(base + 'index.html', { waitUntil: 'load' });
  const start = await page.$eval('h1', (h) => h.textContent).catch(() => '');
  check(start.includes('Contents'), `learn ${mode}: index.html is the site's start page (${start})`);
  for (const p of problems) check(false, `learn ${mode}: ${p}`);
  await page.close();
}

const frame = (page, name) => page.frames().find((f) => f.name() === name);
const fileOf = (url) => decodeURIComponent(url.split('?')[0].split('#')[0].split('/').pop());

// The key of the active tree node and the titles of its ancestors, once the content
// frame shows `file` and the tree has marked something other than `before`.
async function marked(page, file) {
  const deadline = Date.now() + TIMEOUT_MS;
  while (Date.now() < deadline) {
    const content = frame(page, 'contentFrame');
    const nav = frame(page, 'navigationFrame');
    if (content && nav && fileOf(content.url()) === file) {
      const got = await nav.evaluate(() => {
        const tree = window.jQuery && jQuery.ui.fancytree.getTree('#tab-toc');
        const node = tree && tree.getActiveNode();
        if (!node) return null;
        const parents = node.getParentList(false, false).map((p) => p.title);
        return { key: node.key, parents };
      }).catch(() => null);
      if (got) return got;
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  return null;
}

// The classic frame set: each page marks its own node.
async function legacy(browser, base, mode) {
  const problems = [];
  const page = await newPage(browser, problems);
  await page.goto(base + 'index.html', { waitUntil: 'load' }).catch((e) => problems.push(`index.html: ${e.message}`));
  const nav = frame(page, 'navigationFrame');
  check(nav && fileOf(nav.url()) === 'toc.html', `classic ${mode}: index.html is the frame set around toc.html`);
  if (nav) {
    await nav.waitForSelector('#tab-toc .fancytree-node').catch(() => {});
    const rows = await nav.$$eval('#tab-toc .fancytree-node', (n) => n.length);
    check(rows > 0, `classic ${mode}: toc.html shows the tree (${rows} rows)`);
  }
  const cases = [
    { file: 'Shared.html', key: 'Shared', project: 'PA' },
    { file: 'Shared-2.html', key: 'Shared-2', project: 'PB' },
    { file: 'Shared.TCommon-2.html', key: 'Shared.TCommon-2', project: 'PB' },
    { file: 'Shared.TCommon.html', key: 'Shared.TCommon', project: 'PA' },
    { file: 'index-2.html', key: 'index', project: 'PA' },
    { file: 'Toc-2.html', key: 'Toc', project: 'PB' },
  ];
  for (const c of cases) {
    await page.goto(base + 'index.html?' + c.file, { waitUntil: 'load' }).catch((e) => problems.push(`${c.file}: ${e.message}`));
    const got = await marked(page, c.file);
    check(got && got.key === c.key && got.parents.includes(c.project),
      `classic ${mode}: ${c.file} marks ${c.project} > ${c.key} (${got && [...got.parents, got.key].join(' > ')})`);
  }
  for (const p of problems) check(false, `classic ${mode}: ${p}`);
  await page.close();
}

await visitSite(puppeteer, path.join(output, 'learn'), CONTENT_TYPES, learn);
await visitSite(puppeteer, path.join(output, 'legacy'), CONTENT_TYPES, legacy);
if (failures.length) {
  console.error(`${failures.length} check(s) failed`);
  process.exit(1);
}
