// The generated classic site in a real browser (Debian chromium driven by puppeteer-core),
// opened from file:// and from a loopback HTTP server:
//
//   node browser_test.mjs <site folder> <screenshot folder> [node_modules]
//
// The frame set shows the tree; a click on a class opens it in the content frame, and a
// link followed there moves the tree along; a page opened alone comes back inside the
// frame set; "index.html?//example.invalid/x" stays on the default topic; the member
// filters and the collapsible sections work, a section's heading being a button; no
// frame logs a console error, throws, or fails a request; axe-core finds nothing serious
// or critical in the frame set, the contents frame (its tree opened in full, and its Index
// tab) and ten topic pages of several kinds. Screenshots of the frame set, of a class
// page and of a page at phone width are saved.
import fs from 'node:fs';
import path from 'node:path';
import { seriousFindings } from '../../../../../tools/site-check/axe.mjs';
import { siteTestArgs, visitSite } from '../../../../../tools/site-check/chromium.mjs';

const { site, shots, modules, puppeteer } = siteTestArgs();

// Topic pages of each kind: project, packages, unit, classes, generic class,
// enumeration, method, overloaded constructor, function.
const AXE_PAGES = ['Acme-Geometry-Library.html', 'AcmeCore.html', 'SampleApp.html', 'Acme.Geometry.Shapes.html',
  'Acme.Geometry.Shapes.TShape.html', 'Acme.Geometry.Collections.TShapeList(T).html',
  'Acme.Geometry.Formatting.TCoordStyle.html', 'Acme.Geometry.Collections.TShapeList(T).Add.html',
  'Acme.Geometry.Shapes.TShape.Create(string,TGeoPoint).html', 'Acme.Geometry.Formatting.FormatPoint.html'];
const PHONE = { width: 390, height: 844 };

const CLASS_KEY = 'Acme.Geometry.Shapes.TShape';
const CLASS_PAGE = 'Acme.Geometry.Shapes.TShape.html';
const TIMEOUT_MS = 15000;

// The content types of the loopback HTTP server.
const CONTENT_TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.gif': 'image/gif', '.png': 'image/png' };

const failures = [];
function check(cond, what) {
  if (!cond) failures.push(what);
  console.log(`${cond ? 'ok  ' : 'FAIL'} ${what}`);
}

const frame = (page, name) => page.frames().find((f) => f.name() === name);
const fileOf = (url) => decodeURIComponent(url.split('?')[0].split('#')[0].split('/').pop());

// Waits until the content frame shows `file` and the tree has `key` active; gives the
// active key. Frames are asked through the browser, since over file:// every page is an
// origin of its own and one frame cannot read another's address.
async function waitForTopic(page, file, key) {
  await waitForTopicFile(page, file);
  const nav = frame(page, 'navigationFrame');
  await nav.waitForFunction((k) => {
    const tree = window.jQuery && jQuery.ui.fancytree.getTree('#tab-toc');
    const active = tree && tree.getActiveNode();
    return active && active.key === k;
  }, {}, key).catch(() => {});
  return nav.evaluate(() => {
    const active = jQuery.ui.fancytree.getTree('#tab-toc').getActiveNode();
    return active ? active.key : null;
  });
}

// The content frame once it has loaded `file`; null when it does not within the time limit.
async function waitForTopicFile(page, file) {
  const deadline = Date.now() + TIMEOUT_MS;
  while (Date.now() < deadline) {
    const content = frame(page, 'contentFrame');
    if (content && fileOf(content.url()) === file &&
        (await content.evaluate(() => document.readyState).catch(() => '')) === 'complete')
      return content;
    await new Promise((r) => setTimeout(r, 50));
  }
  return null;
}

// A page with rows of both member filters, and the key its TOC node has.
function filterPage() {
  const toc = fs.readFileSync(path.join(site, 'toc.js'), 'utf8');
  const tocData = new Function(`${toc}; return tocData;`)();
  const keys = new Map();
  const walk = (nodes) => nodes.forEach((n) => { if (n.href) keys.set(n.href, n.key); walk(n.children || []); });
  walk(tocData);
  for (const file of fs.readdirSync(site).filter((f) => f.endsWith('.html')).sort()) {
    const text = fs.readFileSync(path.join(site, file), 'utf8');
    if (/<tr class="inherited/.test(text) && /<tr class="[^"]*protected/.test(text) && keys.has(file))
      return { file, key: keys.get(file) };
  }
  return null;
}

async function run(browser, base, mode) {
  const page = await browser.newPage();
  page.setDefaultTimeout(TIMEOUT_MS);
  await page.setViewport({ width: 1400, height: 900 });
  const problems = [];
  page.on('console', (m) => { if (m.type() === 'error') problems.push(`console: ${m.text()} (${m.location().url})`); });
  page.on('pageerror', (e) => problems.push(`exception: ${e.message} (${page.url()})`));
  page.on('requestfailed', (r) => problems.push(`request failed: ${r.url()} ${r.failure() && r.failure().errorText}`));
  page.on('response', (r) => { if (r.status() >= 400) problems.push(`HTTP ${r.status()}: ${r.url()}`); });

  // The frame set and its tree.
  await page.goto(base + 'index.html', { waitUntil: 'load' });
  const nav = frame(page, 'navigationFrame');
  await nav.waitForSelector('#tab-toc .fancytree-node');
  const nodes = await nav.$$eval('#tab-toc .fancytree-node', (n) => n.length);
  check(nodes > 0, `${mode}: the frame set shows the tree (${nodes} rows)`);
  await page.screenshot({ path: path.join(shots, `${mode}-frameset.png`) });

  // Accessibility of the frame set and of the contents frame with every branch open.
  const findings = await seriousFindings(page.mainFrame(), modules);
  await nav.evaluate(() => jQuery.ui.fancytree.getTree('#tab-toc').expandAll(true, { noAnimation: true }));
  findings.push(...(await seriousFindings(nav, modules)));
  await nav.evaluate(() => jQuery.ui.fancytree.getTree('#tab-toc').expandAll(false, { noAnimation: true }));

  // The Index tab: typing in the search box finds the first title that starts with it.
  await nav.click('a[href="#tab-index"]');
  await nav.waitForSelector('#searchBox', { visible: true });
  await nav.type('#searchBox', 'tsha');
  // Each keystroke searches again: wait for the search of the whole text, not an earlier one.
  const activeTitle = () => {
    const tree = jQuery.ui.fancytree.getTree('#tab-index');
    const node = tree && tree.getActiveNode();
    return node ? node.title : null;
  };
  const found = await nav.waitForFunction(`(${activeTitle})()?.toLowerCase().startsWith('tsha') && (${activeTitle})()`)
    .then((h) => h.jsonValue()).catch(() => nav.evaluate(activeTitle));
  const expected = (() => {
    let first = null;
    const walk = (ns) => ns.forEach((n) => {
      if (!first && n.title.toLowerCase().startsWith('tsha')) first = n.title;
      walk(n.children || []);
    });
    walk(new Function(`${fs.readFileSync(path.join(site, 'toc.js'), 'utf8')}; return tocData;`)());
    return first;
  })();
  check(found !== null && found === expected, `${mode}: searching the index for "tsha" finds ${expected} (${found})`);
  findings.push(...(await seriousFindings(nav, modules)));
  await nav.click('a[href="#tab-toc"]');
  const searchHidden = await nav.$eval('#searchLayout', (e) => e.offsetParent === null);
  check(searchHidden, `${mode}: leaving the Index tab hides the search box`);

  // A click on a class opens it in the content frame.
  await nav.evaluate((k) => jQuery.ui.fancytree.getTree('#tab-toc').getNodeByKey(k).makeVisible({ noAnimation: true }),
    CLASS_KEY);
  const title = await nav.waitForFunction((k) => {
    const node = jQuery.ui.fancytree.getTree('#tab-toc').getNodeByKey(k);
    return node && node.span && node.span.querySelector('.fancytree-title');
  }, {}, CLASS_KEY);
  await title.asElement().click();
  let active = await waitForTopic(page, CLASS_PAGE, CLASS_KEY);
  const shown = fileOf(await frame(page, 'contentFrame').evaluate(() => location.href));
  check(shown === CLASS_PAGE, `${mode}: clicking ${CLASS_KEY} opens it in the content frame (${shown})`);
  check(active === CLASS_KEY, `${mode}: the tree marks the clicked class (${active})`);
  await page.screenshot({ path: path.join(shots, `${mode}-class.png`) });

  // A link followed in the content frame moves the tree along.
  const content = frame(page, 'contentFrame');
  const link = await content.$eval('.qs-hierarchy ul ul a', (a) => a.getAttribute('href')).catch(() => null);
  check(link !== null, `${mode}: the class page links a derived class`);
  if (link) {
    const toc = fs.readFileSync(path.join(site, 'toc.js'), 'utf8');
    const key = (() => {
      let found = null;
      const walk = (ns) => ns.forEach((n) => { if (n.href === link) found = n.key; walk(n.children || []); });
      walk(new Function(`${toc}; return tocData;`)());
      return found;
    })();
    await content.click(`.qs-hierarchy a[href="${link}"]`);
    active = await waitForTopic(page, link, key);
    check(active === key, `${mode}: after following ${link} the tree marks ${key} (${active})`);
  }

  // A page opened alone comes back inside the frame set.
  await page.goto(base + CLASS_PAGE, { waitUntil: 'load' });
  await page.waitForFunction(() => /\/index\.html\?/.test(location.href) && window.frames.navigationFrame);
  const back = page.url();
  check(fileOf(back) === 'index.html' && back.endsWith('?' + CLASS_PAGE), `${mode}: a page alone redirects (${back})`);
  await frame(page, 'navigationFrame').waitForSelector('#tab-toc .fancytree-node');
  active = await waitForTopic(page, CLASS_PAGE, CLASS_KEY);
  check(active === CLASS_KEY, `${mode}: the frame set opens the page alone and marks it (${active})`);

  // Another host in the query is not loaded: the default topic is shown.
  const defaultTopic = (/"href":"([^"]+)"/.exec(fs.readFileSync(path.join(site, 'toc.js'), 'utf8')) || [])[1];
  for (const query of ['//example.invalid/x', 'http://example.invalid/x.html', '..%2Fsecret.html', 'javascript:alert(1)']) {
    await page.goto(base + 'index.html?' + query, { waitUntil: 'load' });
    const src = await page.$eval('#contentFrame', (f) => f.getAttribute('src'));
    check(src === defaultTopic, `${mode}: index.html?${query} stays on the default topic (${src})`);
  }

  // The member filters and the collapsible sections of a topic page.
  const target = filterPage();
  check(target !== null, `${mode}: a page with inherited and protected members`);
  if (target) {
    await page.goto(base + 'index.html?' + target.file, { waitUntil: 'load' });
    await waitForTopic(page, target.file, target.key);
    const c = frame(page, 'contentFrame');
    await c.waitForSelector('div.libraryMemberFilter', { visible: true });
    const count = (sel) => c.$$eval(sel, (rows) => rows.filter((r) => r.offsetParent !== null).length);
    const all = await count('tr.inherited, tr.protected');
    await c.click('input.libraryFilterInherited');
    const noInherited = await count('tr.inherited');
    const protectedLeft = await count('tr.protected:not(.inherited)');
    await c.click('input.libraryFilterProtected');
    const noProtected = await count('tr.protected');
    await c.click('input.libraryFilterInherited');
    await c.click('input.libraryFilterProtected');
    const again = await count('tr.inherited, tr.protected');
    check(all > 0 && noInherited === 0 && protectedLeft > 0 && noProtected === 0 && again === all,
      `${mode}: the member filters hide and show rows (${all}, ${noInherited}, ${protectedLeft}, ${noProtected}, ${again})`);

    const visible = () => c.$eval('.section .sectionContent', (e) => e.offsetParent !== null);
    const expanded = () => c.$eval('.section .collapsibleAreaHref', (e) => e.getAttribute('aria-expanded'));
    const control = await c.$eval('.section .sectionHeading .collapsibleAreaHref', (e) => `${e.tagName} ${e.type}`);
    check(control === 'BUTTON button', `${mode}: a section's heading is a button (${control})`);
    await c.click('.section .collapsibleAreaHref');
    const closed = !(await visible()) && (await expanded()) === 'false';
    const icon = await c.$eval('.section .collapsibleAreaIcon', (e) => e.className);
    await c.click('.section .collapsibleAreaHref');
    const open = (await visible()) && (await expanded()) === 'true';
    check(closed && open && /collapsibleAreaExpanding/.test(icon),
      `${mode}: a section collapses and opens again (${closed}, ${open}, ${icon})`);
    await page.screenshot({ path: path.join(shots, `${mode}-filters.png`) });

    // The page's style comes from the shared sheet: headings are ruled, the unit line spaced.
    const styled = await c.evaluate(() => {
      const h2 = getComputedStyle(document.querySelector('h2'));
      const meta = getComputedStyle(document.querySelector('.qs-meta'));
      return `${h2.borderBottomStyle} ${h2.fontSize} ${meta.marginBottom} ${getComputedStyle(document.body).margin}`;
    });
    check(styled === 'solid 15px 6px 0px', `${mode}: the topic page has the shared style (${styled})`);
  }

  // Accessibility of topic pages of each kind; a class page and a phone-width page kept.
  for (const file of AXE_PAGES) {
    await page.goto(base + 'index.html?' + file, { waitUntil: 'load' });
    const shown = await waitForTopicFile(page, file);
    if (shown) findings.push(...(await seriousFindings(shown, modules)));
    else findings.push(`${file}: not shown in the content frame`);
    if (file === CLASS_PAGE) await page.screenshot({ path: path.join(shots, `${mode}-class-page.png`) });
  }
  await page.setViewport(PHONE);
  await page.goto(base + 'index.html?' + CLASS_PAGE, { waitUntil: 'load' });
  await waitForTopicFile(page, CLASS_PAGE);
  await page.screenshot({ path: path.join(shots, `${mode}-class-phone.png`) });
  await page.setViewport({ width: 1400, height: 900 });
  check(findings.length === 0, `${mode}: no serious accessibility findings in the frames and ${AXE_PAGES.length} pages` +
    (findings.length ? ':\n  ' + findings.join('\n  ') : ''));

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
