// The documentation editor's design page in a real browser (Debian chromium driven by
// puppeteer-core), with a window.external stand-in for the IDE extension: the page that
// `quillStone/load` writes loads without a console error, typing into the summary tells
// the extension of the edit, the page's save hook gives HTML that `quillStone/save` turns
// into the expected comment, and a member's summary is saved on its own. Every element
// of two units (one with line feeds, one with CR LF after a byte-order mark) goes through
// its page and back without an edit and changes nothing; a table of edits changes only
// the edited text.
//
//   node design_page_browser.mjs <quillstone> <sample folder> <node_modules>
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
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
const TRIP_DIR = fileURLToPath(new URL('../fixtures/roundtrip/', import.meta.url));
const TRIP_UNITS = ['Trip.Lines.pas', 'Trip.Windows.pas'];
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

async function open(elementId, layout, on = { connection, document: uri(SHAPES) }) {
  const file = path.join(scratch, 'Start.html');
  const answer = await on.connection.sendRequest('quillStone/load', {
    textDocument: { uri: on.document }, elementId, layout, outputPath: file, mode: 'design', contentEditable: true,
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

// `bytes` with the edits applied; positions are lines and byte columns of the old bytes.
function applyEdits(bytes, edits) {
  const starts = [0];
  bytes.forEach((b, i) => { if (b === 0x0a) starts.push(i + 1); });
  const at = (p) => starts[p.line] + p.character;
  const sorted = edits.map((e, i) => ({ a: at(e.range.start), b: at(e.range.end), text: e.newText, i }))
    .sort((x, y) => x.a - y.a || x.i - y.i);
  const parts = [];
  let from = 0;
  for (const e of sorted) {
    parts.push(bytes.subarray(from, e.a), Buffer.from(e.text, 'utf8'));
    from = e.b;
  }
  parts.push(bytes.subarray(from));
  return Buffer.concat(parts);
}

// The element ids that the structure of `document` offers, children included.
async function elementIds(on) {
  const ids = [];
  const walk = (nodes) => { for (const n of nodes || []) { if (n.elementId) ids.push(n.elementId); walk(n.children); } };
  walk(await on.connection.sendRequest('quillStone/structure', { textDocument: { uri: on.document } }));
  return ids;
}

// Loads the page of `id`, lets `edit` work on it as a user would, saves the page as the
// extension does (the outer HTML of its root) and gives the document with the answered
// edits applied. Every id the structure offers has a page.
async function roundTrip(on, id, edit, format = { maxWidth: 0 }) {
  const opened = await open(id, 'compact', on);
  if (edit) await edit(opened.page);
  const html = await opened.page.evaluate(() => document.documentElement.outerHTML);
  check(opened.problems.length === 0, `${id}: no console error: ${opened.problems.join('; ')}`);
  await opened.page.close();
  const saved = await on.connection.sendRequest('quillStone/save', {
    textDocument: { uri: on.document, version: 1 }, elementId: id, html, format,
  });
  return applyEdits(on.bytes, saved.documentChanges[0].edits).toString('utf8');
}

// Replaces the text `from` by `to` in the first text node of `selector` that holds it, as
// typing would, and tells the page of the edit.
const retype = (selector, from, to) => async (page) => {
  const found = await page.evaluate((s, a, b) => {
    const root = document.querySelector(s);
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      if (!n.data.includes(a)) continue;
      n.data = n.data.replace(a, b);
      root.dispatchEvent(new InputEvent('input', { bubbles: true }));
      return true;
    }
    return false;
  }, selector, from, to);
  assert.ok(found, `"${from}" in ${selector}`);
};

// Each edit changes the old lines [first, end) of the unit (0-based) into `lines`, and
// nothing else.
const EDITS = [
  { what: 'a one-line parameter stays on one line, line feeds kept', unit: 'Trip.Lines.pas', id: 'Trip.Lines.TPlain.Convert',
    edit: (page) => typeInto(page, '[data-doc="param"][data-name="Value"]', 'The number to convert.'),
    first: 21, end: 22, lines: ['    /// <param name="Value">The number to convert.</param>'] },
  { what: 'a one-line summary of two fields stays on one line', unit: 'Trip.Lines.pas', id: 'Trip.Lines.TPair.A',
    edit: (page) => typeInto(page, '#summaryContent', 'The first two coordinates.'),
    first: 11, end: 12, lines: ['    /// <summary>The first two coordinates.</summary>'] },
  { what: 'a parameter reference keeps its words beside an edit', unit: 'Trip.Lines.pas', id: 'Trip.Lines.TPlain.Convert',
    edit: retype('#summaryContent', ' to text.', ' to a text.'),
    first: 20, end: 21, lines: ['    /// <summary>Converts <paramref name="Value">the given value</paramref> to a text.</summary>'] },
  { what: 'wrapped at 80 columns, no tag is broken', unit: 'Trip.Lines.pas', id: 'Trip.Lines.TPlain.Run',
    edit: retype('#summaryContent', 'every single round', 'every round'), format: { maxWidth: 80 },
    first: 26, end: 30, lines: [
      '    /// <summary>',
      '    ///   Runs one round; see <see cref="TPlain.Convert" />, ',
      '    ///   <see cref="TRouteState" /> and <see cref="TPair" /> for the parts that',
      '    ///   it calls on every round.',
      '    /// </summary>'] },
  { what: 'an undocumented enumeration value moves to a line of its own', unit: 'Trip.Lines.pas',
    id: 'Trip.Lines.TRouteState.rsRouteNotFound', edit: (page) => typeInto(page, '#summaryContent', 'Not found.'),
    first: 7, end: 8, lines: ['  TRouteState = (rsRouteFound,', '    /// <summary>', '    ///   Not found.', '    /// </summary>',
      '    rsRouteNotFound);'] },
  { what: 'CR LF lines stay CR LF', unit: 'Trip.Windows.pas', id: 'Trip.Windows.TMeter.Measure',
    edit: (page) => typeInto(page, '[data-doc="param"][data-name="Item"]', 'What to measure.'),
    first: 24, end: 25, lines: ['    /// <param name="Item">What to measure.</param>'] },
  { what: 'an edited plain-text comment becomes a summary', unit: 'Trip.Windows.pas', id: 'Trip.Windows.TMeter.Reset',
    edit: (page) => typeInto(page, '#summaryContent', 'Resets the meter.'),
    first: 27, end: 29, lines: ['    /// <summary>', '    ///   Resets the meter.', '    /// </summary>'] },
];

// Every element of the two units through its page and back, then the table of edits.
async function roundTrips() {
  const tripServer = startServer(exe, ['server']);
  const on = { connection: tripServer.connection };
  try {
    await initialize(on.connection, {});
    await on.connection.sendRequest('corvane/workspace/load', { uris: [pathToFileURL(path.join(TRIP_DIR, 'Trip.dproj')).href] });
    const units = {};
    for (const unit of TRIP_UNITS) {
      const bytes = fs.readFileSync(path.join(TRIP_DIR, unit));
      units[unit] = { ...on, document: pathToFileURL(path.join(TRIP_DIR, unit)).href, bytes };
    }
    check(!units['Trip.Lines.pas'].bytes.includes('\r'), 'Trip.Lines.pas has line feeds only');
    const windows = units['Trip.Windows.pas'].bytes;
    check(windows.subarray(0, 3).equals(Buffer.from([0xef, 0xbb, 0xbf])) &&
      windows.toString('latin1').split('\n').slice(0, -1).every((l) => l.endsWith('\r')), 'Trip.Windows.pas has a BOM and CR LF');
    for (const unit of TRIP_UNITS) {
      const u = units[unit];
      const ids = await elementIds(u);
      check(ids.length > 5, `${unit}: the structure offers its elements (${ids.length})`);
      for (const id of ids) {
        const after = await roundTrip(u, id);
        check(after === u.bytes.toString('utf8'), `${id}: a save without an edit changes nothing`);
      }
    }
    for (const c of EDITS) {
      const u = units[c.unit];
      const after = await roundTrip(u, c.id, c.edit, c.format);
      const eol = c.unit === 'Trip.Windows.pas' ? '\r\n' : '\n';
      const old = u.bytes.toString('utf8').split(eol);
      const expected = [...old.slice(0, c.first), ...c.lines, ...old.slice(c.end)].join(eol);
      check(after === expected, `${c.what}: ${JSON.stringify(after.split(eol).slice(c.first, c.first + c.lines.length + 1))}`);
    }
  } finally {
    try {
      await on.connection.sendRequest('shutdown');
      await on.connection.sendNotification('exit');
    } catch {
      tripServer.child.kill();
    }
    on.connection.dispose();
  }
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

  await roundTrips();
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
