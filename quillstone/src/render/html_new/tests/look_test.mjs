// How the learn site of the "look" fixture reads in a real browser (Debian chromium driven
// by puppeteer-core), from file:// and from a loopback HTTP server:
//
//   node look_test.mjs <site folder> <screenshot folder> [node_modules]
//
// The tree of the index page reaches the unit; searching "GetNodeData" lists the method
// of that name before the four events whose names contain it; a long signature is in
// view in full and clear of the copy button on a wide screen and at phone width; the
// theme switch is in view at phone width; the "Parameters" and "Returns" headings are
// headings of the same level and size as "Definition".
import path from 'node:path';
import { siteTestArgs, visitSite } from '../../../../../tools/site-check/chromium.mjs';

const { site, shots, puppeteer } = siteTestArgs();

const LONG_PAGE = 'Look.Trees.TVirtualTree.PaintNodeRangeWithAllTheOptions.html';
const METHOD_PAGE = 'Look.Trees.TVirtualTree.GetNodeData.html';
const WIDTHS = [1400, 390];
const TIMEOUT_MS = 15000;

const CONTENT_TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css' };

const failures = [];
function check(cond, what) {
  if (!cond) failures.push(what);
  console.log(`${cond ? 'ok  ' : 'FAIL'} ${what}`);
}

// Where the text of the first declaration lies against its block and the copy button:
// the number of line boxes, those outside the block's visible box, those under the button.
function declarationLayout() {
  const pre = document.querySelector('pre.qs-declaration, pre');
  const button = pre.querySelector('.qs-copy');
  const box = pre.getBoundingClientRect();
  const hit = button ? button.getBoundingClientRect() : null;
  const range = document.createRange();
  range.selectNodeContents(pre.querySelector('code'));
  const lines = [...range.getClientRects()].filter((r) => r.width > 0);
  const outside = lines.filter((r) => r.left < box.left || r.right > box.right - 1).length;
  const under = hit ? lines.filter((r) => r.left < hit.right && r.right > hit.left && r.top < hit.bottom && r.bottom > hit.top).length : 0;
  return { lines: lines.length, outside, under, button: !!button };
}

async function run(browser, base, mode) {
  const page = await browser.newPage();
  page.setDefaultTimeout(TIMEOUT_MS);
  await page.setViewport({ width: 1400, height: 900 });

  // The tree of the index page: the package opens on the unit.
  await page.goto(base + 'index.html', { waitUntil: 'load' });
  await page.waitForSelector('#qs-tree .qs-tree-item');
  await page.click('#qs-tree .qs-tree-item[data-id="Look"] > .qs-tree-row > .qs-tree-toggle').catch(() => {});
  const unit = await page.$eval('#qs-tree .qs-tree-item[data-id="Look.Trees"] > .qs-tree-row > a.qs-tree-label',
    (a) => a.offsetParent !== null && a.getAttribute('href')).catch(() => null);
  check(unit === 'Look.Trees.html', `${mode}: the index page's tree opens the package on its unit (${unit})`);

  // Search: the exact name first.
  await page.click('#qs-search-input');
  await page.type('#qs-search-input', 'GetNodeData');
  await page.waitForFunction(() => document.querySelectorAll('#qs-search-results a').length >= 6);
  const hits = await page.$$eval('#qs-search-results a', (as) => as.map((a) => a.textContent));
  check(hits[0] && hits[0].startsWith('TVirtualTree.GetNodeData('),
    `${mode}: searching "GetNodeData" lists the method first (${hits.slice(0, 3).join(' | ')})`);

  // A long signature, wide and narrow.
  for (const width of WIDTHS) {
    await page.setViewport({ width, height: 900 });
    await page.goto(base + LONG_PAGE, { waitUntil: 'load' });
    const layout = await page.evaluate(declarationLayout);
    check(layout.button && layout.lines > 0 && layout.outside === 0 && layout.under === 0,
      `${mode}: at ${width} px the long signature is in view and clear of the copy button (${JSON.stringify(layout)})`);
    const toggle = await page.$eval('#qs-theme-toggle', (b) => {
      const r = b.getBoundingClientRect();
      return { left: r.left, right: r.right, width: window.innerWidth, page: document.documentElement.scrollWidth };
    });
    check(toggle.left >= 0 && toggle.right <= toggle.width && toggle.page <= toggle.width,
      `${mode}: at ${width} px the theme switch is in view (${JSON.stringify(toggle)})`);
    if (width < 800) await page.screenshot({ path: path.join(shots, `${mode}-look-phone.png`) });
  }
  await page.setViewport({ width: 1400, height: 900 });

  // Section headings of a method page.
  await page.goto(base + METHOD_PAGE, { waitUntil: 'load' });
  const headings = await page.$$eval('.qs-content :is(h2, h3, h4)', (hs) =>
    Object.fromEntries(hs.map((h) => [h.textContent.trim(), `${h.tagName} ${getComputedStyle(h).fontSize}`])));
  const definition = headings.Definition;
  check(definition && headings.Parameters === definition && headings.Returns === definition,
    `${mode}: "Parameters" and "Returns" are headings like "Definition" (${JSON.stringify(headings)})`);
  await page.close();
}

await visitSite(puppeteer, site, CONTENT_TYPES, run);
if (failures.length) {
  console.error(`${failures.length} checks failed`);
  process.exit(1);
}
console.log('all look checks passed');
