// The sites of a project whose text fields hold markup and script, each beside the site of
// the same project with plain texts, in headless chromium:
//
//   node project_texts_browser_test.mjs <node_modules> <site> <plain site> [<site> <plain site>...]
//
// Every page of a site is opened from file://, and in every frame of it a mouseover and a
// focus event are sent to every element. The test fails on any dialog, on any inline
// handler attribute or script element that the page of the plain site does not have too
// (those the theme writes), and on a page that only one of the two sites has. Where the
// project's header and footer are shown they stay the owner's markup, and the texts they
// bring in read back exactly as the project file has them.
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { launchChromium, puppeteerIn } from '../../../../tools/site-check/chromium.mjs';

const [modules, ...siteArgs] = process.argv.slice(2);
if (!modules || siteArgs.length === 0 || siteArgs.length % 2 !== 0) {
  console.error('usage: node project_texts_browser_test.mjs <node_modules> <site> <plain site> [...]');
  process.exit(2);
}
const puppeteer = puppeteerIn(modules);
const TIMEOUT_MS = 15000;

// The texts of the fixture's project file, as the pages must show them.
const TEXTS = {
  summary: '<a href="#" onmouseover="alert(\'SUM\')">sum</a>',
  author: '<img src=x onerror="alert(\'AUTH\')">',
  email: 'x@y.z" onmouseover="alert(\'EMAIL\')" data-x="',
  copyright: '<script>alert(\'COPY\')</script>',
  comment: '\' onfocus=\'alert("COMMENT")\' autofocus tabindex=\'1',
};

const failures = [];
function check(cond, what) {
  if (!cond) failures.push(what);
  if (!cond) console.log(`FAIL ${what}`);
}

// The HTML files of `site`, relative to it, sorted.
function pagesOf(site) {
  const out = [];
  const walk = (dir) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const full = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(full);
      else if (entry.name.endsWith('.html')) out.push(path.relative(site, full));
    }
  };
  walk(site);
  return out.sort();
}

// In one frame: its scripts and inline handlers, the header and footer as shown, and the
// events sent to every element (a handler that runs opens its dialog).
function inspectFrame() {
  const scripts = [...document.scripts].map((s) => s.getAttribute('src') || 'inline');
  const handlers = [];
  for (const el of document.querySelectorAll('*'))
    for (const attr of el.attributes)
      if (/^on/i.test(attr.name)) handlers.push(`${el.localName}[${attr.name}]`);
  const header = document.querySelector('#owner-header');
  const footer = document.querySelector('#owner-footer');
  const mail = footer && footer.querySelector('a[href^="mailto:"]');
  const shown = {
    header: header && {
      bold: !!header.querySelector(':scope > b'),
      text: header.textContent,
      title: header.querySelector('span[title]')?.getAttribute('title'),
    },
    footer: footer && {
      copyright: footer.querySelector('.copyright')?.textContent,
      author: mail?.textContent,
      href: mail?.getAttribute('href'),
    },
  };
  for (const el of document.querySelectorAll('*')) {
    el.dispatchEvent(new MouseEvent('mouseover', { bubbles: true }));
    el.dispatchEvent(new FocusEvent('focus'));
  }
  return { scripts, handlers, shown };
}

// Every frame of `file` in `site`: what `inspectFrame` gives, by the frame's file name.
async function inspectPage(browser, site, file, dialogs) {
  const page = await browser.newPage();
  page.on('dialog', (dialog) => {
    dialogs.push(`${file}: ${dialog.message()}`);
    dialog.dismiss().catch(() => {});
  });
  try {
    await page.goto(pathToFileURL(path.join(site, file)).href, { waitUntil: 'load', timeout: TIMEOUT_MS });
    const frames = {};
    for (const frame of page.frames()) {
      const name = decodeURIComponent(frame.url().split(/[?#]/)[0].split('/').pop());
      frames[name] = await frame.evaluate(inspectFrame).catch((e) => ({ error: String(e) }));
    }
    // Handlers that were set off late (image errors, autofocus) have had their turn.
    await new Promise((r) => setTimeout(r, 100));
    return frames;
  } finally {
    await page.close();
  }
}

const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);

async function checkSite(browser, site, plain) {
  const label = path.basename(site);
  const pages = pagesOf(site);
  check(pages.length > 3, `${label}: the site has its pages (${pages.length})`);
  check(same(pages, pagesOf(plain)), `${label}: the same pages as the site with plain texts`);
  let headers = 0, footers = 0;
  for (const file of pages) {
    const dialogs = [];
    const frames = await inspectPage(browser, site, file, dialogs);
    const plainFrames = fs.existsSync(path.join(plain, file)) ? await inspectPage(browser, plain, file, []) : {};
    check(dialogs.length === 0, `${label}/${file}: no dialog (${dialogs.join('; ')})`);
    for (const [name, frame] of Object.entries(frames)) {
      const where = `${label}/${file}${name === path.basename(file) ? '' : ` (frame ${name})`}`;
      const theme = plainFrames[name];
      check(!frame.error, `${where}: inspected (${frame.error})`);
      if (frame.error) continue;
      check(theme && same(frame.scripts, theme.scripts),
        `${where}: only the theme's scripts (${JSON.stringify(frame.scripts)} against ${JSON.stringify(theme?.scripts)})`);
      check(theme && same(frame.handlers, theme.handlers),
        `${where}: only the theme's inline handlers (${JSON.stringify(frame.handlers)} against ${JSON.stringify(theme?.handlers)})`);
      const { header, footer } = frame.shown;
      if (header) {
        ++headers;
        check(header.bold, `${where}: the header keeps its own markup`);
        check(header.text.includes(TEXTS.summary), `${where}: the header shows the summary as text (${header.text})`);
        check(header.title === TEXTS.comment, `${where}: the header's attribute holds the comment (${header.title})`);
      }
      if (footer) {
        ++footers;
        check(footer.copyright === TEXTS.copyright, `${where}: the footer shows the copyright (${footer.copyright})`);
        check(footer.author === TEXTS.author, `${where}: the footer's link shows the author (${footer.author})`);
        check(footer.href === `mailto:${TEXTS.email}`, `${where}: the footer's link goes to the e-mail (${footer.href})`);
      }
    }
  }
  check(footers > 0, `${label}: pages show the project's footer (${footers})`);
  if (label.endsWith('legacy')) check(headers > 0, `${label}: pages show the project's header (${headers})`);
  console.log(`${label}: ${pages.length} pages, ${headers} headers, ${footers} footers`);
}

const chromium = await launchChromium(puppeteer);
try {
  for (let i = 0; i < siteArgs.length; i += 2) await checkSite(chromium.browser, path.resolve(siteArgs[i]), path.resolve(siteArgs[i + 1]));
} finally {
  await chromium.close();
}
if (failures.length) {
  console.log(`${failures.length} failure(s)`);
  process.exit(1);
}
console.log('all checks passed');
