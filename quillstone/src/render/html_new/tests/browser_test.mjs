// The generated learn site in a real browser (Debian chromium driven by puppeteer-core),
// opened from file:// and from a loopback HTTP server:
//
//   node browser_test.mjs <site folder> <screenshot folder>
//
// On a class page the tree renders and marks the page; a node expanded stays expanded
// after a reload, and so does the dark theme; searching "shp" finds TShape; Pascal code
// is highlighted; 30 internal links picked at random load; no page logs a console error,
// throws, or fails a request; axe-core finds nothing serious or critical on ten pages of
// several kinds, nor on the class page in the dark theme and at phone width. Screenshots
// of the class page in both themes and at phone width are saved.
import fs from 'node:fs';
import path from 'node:path';
import { seriousFindings } from '../../../../../tools/site-check/axe.mjs';
import { siteTestArgs, visitSite } from '../../../../../tools/site-check/chromium.mjs';

const { site, shots, modules, puppeteer } = siteTestArgs();

const CLASS_PAGE = 'Acme.Geometry.Shapes.TShape.html';
// Pages of each kind: index, packages, unit, classes, generic class, enumeration,
// method, overloaded constructor, function.
const AXE_PAGES = ['index.html', 'AcmeCore.html', 'SampleApp.html', 'Acme.Geometry.Shapes.html', CLASS_PAGE,
  'Acme.Geometry.Collections.TShapeList(T).html', 'Acme.Geometry.Formatting.TCoordStyle.html',
  'Acme.Geometry.Collections.TShapeList(T).Add.html', 'Acme.Geometry.Shapes.TShape.Create.html',
  'Acme.Geometry.Formatting.FormatPoint.html'];
const PHONE = { width: 390, height: 844 };
const RANDOM_LINKS = 30;
const TIMEOUT_MS = 15000;

// The content types of the loopback HTTP server.
const CONTENT_TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css', '.txt': 'text/plain' };

// A small seeded generator, so a failing pick can be repeated.
function random(seed) {
  let s = seed >>> 0;
  return () => ((s = (s * 1664525 + 1013904223) >>> 0) / 4294967296);
}

const failures = [];
function check(cond, what) {
  if (!cond) failures.push(what);
  console.log(`${cond ? 'ok  ' : 'FAIL'} ${what}`);
}

async function run(browser, base, mode) {
  const page = await browser.newPage();
  page.setDefaultTimeout(TIMEOUT_MS);
  await page.setViewport({ width: 1400, height: 900 });
  const problems = [];
  page.on('console', (m) => { if (m.type() === 'error') problems.push(`console: ${m.text()} (${page.url()})`); });
  page.on('pageerror', (e) => problems.push(`exception: ${e.message} (${page.url()})`));
  page.on('requestfailed', (r) => problems.push(`request failed: ${r.url()} ${r.failure() && r.failure().errorText}`));
  page.on('response', (r) => { if (r.status() >= 400) problems.push(`HTTP ${r.status()}: ${r.url()}`); });

  await page.goto(base + CLASS_PAGE, { waitUntil: 'load' });
  await page.waitForSelector('#qs-tree .qs-tree-item');
  const current = await page.$eval('#qs-tree .is-current', (li) => li.dataset.id).catch(() => null);
  check(current === 'Acme.Geometry.Shapes.TShape', `${mode}: the tree marks the current page (${current})`);
  const visible = await page.$eval('#qs-tree .is-current .qs-tree-label', (el) => el.offsetParent !== null).catch(() => false);
  check(visible, `${mode}: the current page's row is visible`);

  // Expand a closed branch; it is still open after a reload.
  const branch = await page.$$eval('#qs-tree .qs-tree-item', (items) => {
    const closed = items.find((li) => li.querySelector(':scope > ul') && !li.classList.contains('is-expanded'));
    return closed ? closed.dataset.id : null;
  });
  check(branch !== null, `${mode}: a closed branch to expand`);
  if (branch) {
    await page.click(`#qs-tree .qs-tree-item[data-id="${branch}"] > .qs-tree-row > .qs-tree-toggle`);
    await page.reload({ waitUntil: 'load' });
    await page.waitForSelector('#qs-tree .qs-tree-item');
    const open = await page.$eval(`#qs-tree .qs-tree-item[data-id="${branch}"]`, (li) => li.classList.contains('is-expanded'));
    check(open, `${mode}: expanding ${branch} survives a reload`);
  }

  // Theme: switch to the other one, reload, still switched.
  const before = await page.evaluate(() => document.documentElement.classList.contains('theme-dark') ? 'dark' : 'light');
  await page.screenshot({ path: path.join(shots, `${mode}-class-${before}.png`), fullPage: false });
  await page.click('#qs-theme-toggle');
  await page.reload({ waitUntil: 'load' });
  await page.waitForSelector('#qs-tree .qs-tree-item');
  const after = await page.evaluate(() => document.documentElement.classList.contains('theme-dark') ? 'dark' : 'light');
  check(after !== before, `${mode}: the theme switch (${before} -> ${after}) survives a reload`);
  await page.screenshot({ path: path.join(shots, `${mode}-class-${after}.png`), fullPage: false });

  // Accessibility: the dark theme is on now; then ten pages in the light theme.
  const findings = await seriousFindings(page, modules);
  await page.click('#qs-theme-toggle');
  for (const file of AXE_PAGES) {
    await page.goto(base + file, { waitUntil: 'load' });
    findings.push(...(await seriousFindings(page, modules)));
  }
  await page.setViewport(PHONE);
  await page.goto(base + CLASS_PAGE, { waitUntil: 'load' });
  findings.push(...(await seriousFindings(page, modules)));
  await page.screenshot({ path: path.join(shots, `${mode}-class-phone.png`), fullPage: false });
  await page.setViewport({ width: 1400, height: 900 });
  check(findings.length === 0, `${mode}: no serious accessibility findings on ${AXE_PAGES.length} pages` +
    (findings.length ? ':\n  ' + findings.join('\n  ') : ''));

  // Search.
  await page.goto(base + CLASS_PAGE, { waitUntil: 'load' });
  await page.click('#qs-search-input');
  await page.type('#qs-search-input', 'shp');
  await page.waitForFunction(() => [...document.querySelectorAll('#qs-search-results a')].some((a) => a.textContent === 'TShape'));
  const hit = await page.$$eval('#qs-search-results a', (as) => as.map((a) => a.textContent));
  check(hit.includes('TShape'), `${mode}: searching "shp" finds TShape (${hit.slice(0, 5).join(', ')})`);
  await page.keyboard.press('Escape');

  // Highlighted Pascal.
  const tokens = await page.$$eval('pre code .token.keyword', (t) => t.length);
  check(tokens > 0, `${mode}: Pascal code is highlighted (${tokens} keywords)`);

  // Internal links chosen at random from the pages of the site.
  const all = new Set();
  for (const file of fs.readdirSync(site).filter((f) => f.endsWith('.html')))
    for (const m of fs.readFileSync(path.join(site, file), 'utf8').matchAll(/<a href="([^"]+)"/g)) {
      const href = m[1].replace(/&#x2f;/g, '/').replace(/&amp;/g, '&');
      if (!/^[a-z]+:/i.test(href) && !href.startsWith('#')) all.add(href);
    }
  const pool = [...all].sort();
  const next = random(33);
  let loaded = 0;
  for (let i = 0; i < RANDOM_LINKS && pool.length; ++i) {
    const href = pool[Math.floor(next() * pool.length)];
    const response = await page.goto(base + href, { waitUntil: 'load' });
    const ok = (response === null || response.ok()) && (await page.$('h1')) !== null;
    if (ok) ++loaded;
    else problems.push(`link did not load: ${href}`);
  }
  check(loaded === Math.min(RANDOM_LINKS, pool.length), `${mode}: ${loaded} random internal links load`);
  check(problems.length === 0, `${mode}: no console errors or failed requests${problems.length ? ': ' + problems.join('; ') : ''}`);
  await page.close();
}

fs.mkdirSync(shots, { recursive: true });
await visitSite(puppeteer, site, CONTENT_TYPES, run);
if (failures.length) {
  console.error(`${failures.length} checks failed`);
  process.exit(1);
}
console.log('all browser checks passed');
