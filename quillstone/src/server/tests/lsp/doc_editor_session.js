// The documentation editor's requests in a session with `quillstone server` from the
// vscode-jsonrpc client library, on the bundled sample: the check of a document and of a
// project, the page in every mode and layout, a save, and a format that a second run
// leaves as it is.
//
//   node doc_editor_session.js <quillstone> <folder of the sample>
'use strict';
const { spawn, execFileSync } = require('child_process');
const assert = require('assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { pathToFileURL } = require('url');
const rpc = require('vscode-jsonrpc/node');

const [exe, sampleDir] = process.argv.slice(2);
if (!exe || !sampleDir) {
  console.error('usage: node doc_editor_session.js <quillstone> <sample folder>');
  process.exit(2);
}

let passed = false;
let stderr = '';
process.on('exit', (code) => {
  if (!passed && code === 0) {
    console.error(`the session ended before it was complete; the server's standard error:\n${stderr}`);
    process.exitCode = 1;
  }
});
const uri = (file) => pathToFileURL(path.join(sampleDir, file)).href;
const SHAPES = 'Source/Acme.Geometry.Shapes.pas';

async function expectError(promise, code, message) {
  await assert.rejects(promise, (e) => {
    assert.ok(e instanceof rpc.ResponseError, `not a response error: ${e}`);
    assert.equal(e.code, code);
    assert.equal(e.message, message);
    return true;
  });
}

// The text with the edits applied, each against the unchanged text.
function apply(text, edits) {
  const starts = [0];
  for (let i = 0; i < text.length; i++) if (text[i] === '\n') starts.push(i + 1);
  const bytes = Buffer.from(text, 'utf8');
  // Positions count bytes of the line; the sample is ASCII where comments are, so the
  // line starts in characters and bytes agree up to the first non-ASCII line.
  const lineStarts = [0];
  for (let i = 0; i < bytes.length; i++) if (bytes[i] === 0x0a) lineStarts.push(i + 1);
  const at = (p) => lineStarts[p.line] + p.character;
  const sorted = edits.map((e, i) => ({ a: at(e.range.start), b: at(e.range.end), t: e.newText, i }))
    .sort((x, y) => x.a - y.a || x.i - y.i);
  const parts = [];
  let pos = 0;
  for (const e of sorted) {
    assert.ok(e.a >= pos, 'edits overlap');
    parts.push(bytes.subarray(pos, e.a), Buffer.from(e.t, 'utf8'));
    pos = e.b;
  }
  parts.push(bytes.subarray(pos));
  return Buffer.concat(parts).toString('utf8');
}

function wellFormed(file) {
  // xmllint reads the page as HTML and complains of anything it has to repair.
  const out = execFileSync('xmllint', ['--html', '--noout', file], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
  assert.equal(out, '');
}

async function main() {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'qs-editor-session-'));
  const child = spawn(exe, ['server'], { stdio: ['pipe', 'pipe', 'pipe'] });
  child.stderr.on('data', (chunk) => (stderr += chunk));
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  const connection = rpc.createMessageConnection(new rpc.StreamMessageReader(child.stdout), new rpc.StreamMessageWriter(child.stdin));
  connection.listen();

  await connection.sendRequest('initialize', {
    processId: process.pid, rootUri: null, capabilities: { general: { positionEncodings: ['utf-8'] } },
    initializationOptions: { toolchain: { kind: 'delphi', version: '12' }, envVars: { PATH: '/usr/bin' } },
  });
  await connection.sendNotification('initialized', {});
  const loaded = await connection.sendRequest('corvane/workspace/load', { uris: [uri('Sample.groupproj')] });
  assert.deepEqual(loaded.failures, []);

  // The check of one document: the one unresolved cref, at its byte position.
  const shapes = { uri: uri(SHAPES) };
  let check = await connection.sendRequest('quillStone/check', { scope: { documents: [shapes] } });
  assert.deepEqual(check, [{
    textDocument: { uri: uri(SHAPES) },
    diagnostics: [{ range: { start: { line: 147, character: 38 }, end: { line: 147, character: 38 } },
      message: "Cref unresolved 'TShapeRenderer.Paint'" }],
  }]);
  // A project: its documents in the order they were first met, which is the order of the
  // package's contains clause.
  check = await connection.sendRequest('quillStone/check', { scope: { projects: [{ uri: uri('AcmeCore.dproj') }] } });
  const order = check.map((d) => path.basename(new URL(d.textDocument.uri).pathname));
  assert.deepEqual(order, ['Acme.Geometry.Shapes.pas', 'Acme.Geometry.Polygons.pas']);
  const both = await connection.sendRequest('quillStone/check', {
    scope: { projects: [{ uri: uri('SampleApp.dproj') }, { uri: uri('AcmeCore.dproj') }] },
  });
  assert.equal(new Set(both.map((d) => d.textDocument.uri)).size, both.length, 'one entry per document');
  await expectError(connection.sendRequest('quillStone/check', { scope: { projects: [{ uri: uri('Nope.dproj') }] } }),
    -32603, `Project not found: ${uri('Nope.dproj')}`);
  assert.deepEqual(await connection.sendRequest('quillStone/check', { scope: { documents: [] } }), []);

  // The page of TShape in each mode and layout.
  const page = path.join(scratch, 'Start.html');
  for (const layout of ['compact', 'normal']) {
    for (const [mode, editable] of [['preview', false], ['design', false], ['design', true]]) {
      const answer = await connection.sendRequest('quillStone/load', {
        textDocument: shapes, elementId: 'Acme.Geometry.Shapes.TShape', layout, outputPath: page, mode,
        contentEditable: editable,
      });
      assert.equal(answer, null);
      const html = fs.readFileSync(page, 'utf8');
      assert.ok(html.includes('id="summaryContent"'), `${layout} ${mode}: summaryContent`);
      assert.equal(html.includes('contenteditable="true"'), mode === 'design' && editable, `${layout} ${mode} ${editable}`);
      wellFormed(page);
    }
  }
  await expectError(connection.sendRequest('quillStone/load', {
    textDocument: shapes, elementId: 'Acme.Geometry.Shapes.TShape', layout: 'compact', outputPath: uri(SHAPES), mode: 'preview',
  }), -32603, `The output path must be absolute: \`${uri(SHAPES)}\``);

  // A save of the page itself: the comment of TShape with CR LF line ends.
  await connection.sendRequest('quillStone/load', {
    textDocument: shapes, elementId: 'Acme.Geometry.Shapes.TShape', layout: 'compact', outputPath: page, mode: 'design',
    contentEditable: true,
  });
  const saved = await connection.sendRequest('quillStone/save', {
    textDocument: { uri: uri(SHAPES), version: 4 }, elementId: 'Acme.Geometry.Shapes.TShape',
    html: fs.readFileSync(page, 'utf8'), format: { maxWidth: 100 },
  });
  assert.deepEqual(Object.keys(saved), ['documentChanges']);
  assert.equal(saved.documentChanges.length, 1);
  assert.deepEqual(saved.documentChanges[0].textDocument, { uri: uri(SHAPES), version: 4 });
  const edit = saved.documentChanges[0].edits[0];
  assert.ok(edit.newText.startsWith('  /// <summary>\r\n'), edit.newText);
  assert.ok(edit.newText.includes('Abstract base class of all shapes.'));
  assert.ok(!edit.newText.replace(/\r\n/g, '').includes('\n'), 'every line ends with CR LF');

  // Format: applied once, a second format of the result changes nothing.
  const text = fs.readFileSync(path.join(sampleDir, SHAPES), 'utf8');
  const format = { maxWidth: 80 };
  const first = await connection.sendRequest('quillStone/format', { scope: { documents: [shapes, shapes] }, format });
  assert.equal(first.documentChanges.length, 1, 'one edit list per file');
  assert.equal(first.documentChanges[0].textDocument.version, null);
  const formatted = apply(text, first.documentChanges[0].edits);
  await connection.sendNotification('textDocument/didOpen', { textDocument: { uri: uri(SHAPES), languageId: 'pascal', version: 1, text: formatted } });
  const second = await connection.sendRequest('quillStone/format', { scope: { documents: [shapes] }, format });
  assert.deepEqual(second.documentChanges[0].edits, [], 'a second format changes nothing');
  await connection.sendNotification('textDocument/didClose', { textDocument: { uri: uri(SHAPES) } });

  assert.equal(await connection.sendRequest('shutdown'), null);
  await connection.sendNotification('exit');
  const { code, signal } = await exited;
  connection.dispose();
  assert.equal(signal, null);
  assert.equal(code, 0, `exit status ${code}; stderr:\n${stderr}`);
  fs.rmSync(scratch, { recursive: true, force: true });
  passed = true;
  console.log('doc editor session passed');
}

main().catch((e) => {
  console.error(e && e.stack ? e.stack : e);
  process.exit(1);
});
