// The documentation editor's design page in a real browser (Debian chromium driven by
// puppeteer-core), with a window.external stand-in for the IDE extension: the page that
// `quillStone/load` writes loads without a console error, typing into the summary tells
// the extension of the edit, the page's save hook gives HTML that `quillStone/save` turns
// into the expected comment, and a member's summary is saved on its own.
//
//   node design_page_browser.mjs <quillstone> <sample folder> <node_modules>
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { launchChromium, puppeteerIn } from '../../../../../tools/site-check/chromium.mjs';
import { startServer, initialize } from './client.js';

const [exe, sampleDir, modulesArg] = process.argv.slice(2);
if (!exe || !sampleDir || !modulesArg) {
  console.error('usage: node design_page_browser.mjs <quillstone> <sample folder> <node_modules>');
  process.exit(2);
}
const puppeteer = puppeteerIn(modulesArg);

const uri = (file) => pathToFileURL(path.join(sampleDir, file)).href;
const SHAPES = 'Source/Acme.Geometry.Shapes.pas';
const TIMEOUT_MS = 15000;

// What the IDE extension's TQSEditorExternal receives, recorded.
function installExternal() {
  const calls = [];
  const external = {
    MarkAsModified() { calls.push(['MarkAsModified']); },
    Navigate(link) { calls.push(['Navigate', String(link)]); },
    NavigateLangWord(word) { calls.push(['NavigateLangWord', String(word)]); },
    NotifyMemberModified(id) { calls.push(['NotifyMemberModified', String(id)]); },
  };
  Object.defineProperty(window, 'external', { value: external, configurable: true, writable: true });
  window.__externalCalls = calls;
}

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'qs-design-page-'));
const server = startServer(exe, ['server']);
const { connection } = server;

let chromium;
let failures = 0;
let passes = 0;
function check(ok, what) {
  if (ok) passes++;
  else failures++;
  console.log(`${ok ? 'ok' : 'FAILED'}: ${what}`);
}

async function open(elementId, layout) {
  const file = path.join(scratch, 'Start.html');
  const answer = await connection.sendRequest('quillStone/load', {
    textDocument: { uri: uri(SHAPES) }, elementId, layout, outputPath: file, mode: 'design', contentEditable: true,
  });
  assert.equal(answer, null);
  const page = await chromium.browser.newPage();
  const problems = [];
  page.on('console', (m) => { if (m.type() === 'error') problems.push(`console: ${m.text()}`); });
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('requestfailed', (r) => problems.push(`request failed: ${r.url()}`));
  await page.evaluateOnNewDocument(installExternal);
  await page.goto(pathToFileURL(file).href, { waitUntil: 'load', timeout: TIMEOUT_MS });
  return { page, problems };
}

// Puts the caret into `selector`, selects its whole content and types `text` over it.
async function typeInto(page, selector, text) {
  await page.focus(selector);
  await page.evaluate((s) => {
    const el = document.querySelector(s);
    const range = document.createRange();
    range.selectNodeContents(el);
    const selection = window.getSelection();
    selection.removeAllRanges();
    selection.addRange(range);
  }, selector);
  await page.keyboard.type(text);
}

try {
  await initialize(connection, {});
  await connection.sendRequest('corvane/workspace/load', { uris: [uri('Sample.groupproj')] });
  chromium = await launchChromium(puppeteer);

  // The whole page of a method: a new summary, the rest of the comment kept.
  {
    const { page, problems } = await open('Acme.Geometry.Shapes.TShape.Scale', 'compact');
    check(await page.$('#summaryContent[contenteditable="true"]') !== null, 'the summary is editable');
    await typeInto(page, '#summaryContent', 'Grows or shrinks the shape.');
    const calls = await page.evaluate(() => window.__externalCalls);
    check(calls.some((c) => c[0] === 'MarkAsModified'), 'typing marks the page as modified');
    const html = await page.evaluate(() => window.qsSaveHtml());
    const saved = await connection.sendRequest('quillStone/save', {
      textDocument: { uri: uri(SHAPES), version: 9 }, elementId: 'Acme.Geometry.Shapes.TShape.Scale', html,
      format: { maxWidth: 0 },
    });
    const edits = saved.documentChanges[0].edits;
    check(edits.length === 1, 'one edit');
    const comment = edits[0].newText;
    check(comment.startsWith('    /// <summary>Grows or shrinks the shape.</summary>\r\n'),
      `the new summary comes first, on one line as the old one: ${JSON.stringify(comment)}`);
    const original = fs.readFileSync(path.join(sampleDir, SHAPES), 'utf8');
    const old = original.split(/\r?\n/).slice(edits[0].range.start.line, edits[0].range.end.line).join('\n');
    for (const tag of ['<param name=', '<remarks>', '<returns>', '<exception ', '<seealso '])
      check(!old.includes(tag) || comment.includes(tag), `the comment keeps ${tag}`);
    check(problems.length === 0, `no console error: ${problems.join('; ')}`);
    await page.close();
  }

  // A member's summary on the class page, saved on its own.
  {
    const { page, problems } = await open('Acme.Geometry.Shapes.TShape', 'normal');
    const selector = 'div.memberSummary[data-id="M:Acme.Geometry.Shapes.TShape.Perimeter"]';
    check(await page.$(selector) !== null, 'the member summary is there');
    await typeInto(page, selector, 'The length of the outline.');
    const calls = await page.evaluate(() => window.__externalCalls);
    check(calls.some((c) => c[0] === 'NotifyMemberModified' && c[1] === 'M:Acme.Geometry.Shapes.TShape.Perimeter'),
      'typing names the member');
    const html = await page.evaluate((s) => document.querySelector(s).outerHTML, selector);
    const saved = await connection.sendRequest('quillStone/save', {
      textDocument: { uri: uri(SHAPES), version: 2 }, elementId: 'Acme.Geometry.Shapes.TShape.Perimeter', html,
      isSummary: true, format: { maxWidth: 0 },
    });
    const comment = saved.documentChanges[0].edits[0].newText;
    check(comment === '    /// <summary>The length of the outline.</summary>\r\n', `the member's comment: ${JSON.stringify(comment)}`);
    // Following a link to a code element asks the IDE to navigate, with the cref.
    await page.evaluate(() => { window.__externalCalls.length = 0; });
    const link = await page.$('a.seecref');
    if (link) {
      const title = await page.evaluate((a) => a.getAttribute('title'), link);
      // In an editable region a link is followed with Ctrl held, as in the IDE.
      await page.evaluate((a) => a.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, ctrlKey: true })), link);
      const after = await page.evaluate(() => window.__externalCalls);
      check(after.some((c) => c[0] === 'Navigate' && c[1] === title), `a cref link navigates to ${title}`);
    }
    check(problems.length === 0, `no console error: ${problems.join('; ')}`);
    await page.close();
  }
} catch (e) {
  failures++;
  console.error(e && e.stack ? e.stack : e);
  console.error(`server standard error:\n${server.stderr}`);
} finally {
  if (chromium) await chromium.close();
  try {
    await connection.sendRequest('shutdown');
    await connection.sendNotification('exit');
  } catch {
    server.child.kill();
  }
  connection.dispose();
  fs.rmSync(scratch, { recursive: true, force: true });
}
console.log(`${passes} passed, ${failures} failed`);
process.exit(failures ? 1 : 0);
