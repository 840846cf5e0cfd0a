// The documentation editor's requests in a session with `quillstone server` from the
// vscode-jsonrpc client library, on the bundled sample: the check of a document and of a
// project, the page in every mode and layout, a save, a format that a second run leaves
// as it is, and a save of a comment that follows code on its first line.
//
//   node doc_editor_session.js <quillstone> <folder of the sample>
'use strict';
const { execFileSync } = require('child_process');
const assert = require('assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { sessionArgs, uriIn, startServer, failIfIncomplete, initialize, loadGroup, expectError, stopServer, runSession } = require('./client');

const [exe, sampleDir] = sessionArgs('doc_editor_session.js <quillstone> <sample folder>');

const uri = uriIn(sampleDir);
const SHAPES = 'Source/Acme.Geometry.Shapes.pas';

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
  const server = startServer(exe, ['server']);
  const { connection } = server;
  const done = failIfIncomplete(server);

  await initialize(connection, { general: { positionEncodings: ['utf-8'] } });
  await loadGroup(connection, uri('Sample.groupproj'));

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

  // A save of the page itself changes nothing; with its summary edited, the comment of
  // TShape gets the new summary on one line, as the old one was, and CR LF line ends.
  await connection.sendRequest('quillStone/load', {
    textDocument: shapes, elementId: 'Acme.Geometry.Shapes.TShape', layout: 'compact', outputPath: page, mode: 'design',
    contentEditable: true,
  });
  const pageHtml = fs.readFileSync(page, 'utf8');
  const unedited = await connection.sendRequest('quillStone/save', {
    textDocument: { uri: uri(SHAPES), version: 4 }, elementId: 'Acme.Geometry.Shapes.TShape', html: pageHtml,
    format: { maxWidth: 100 },
  });
  assert.deepEqual(unedited.documentChanges[0].edits, [], 'an unedited page saves no edit');
  assert.ok(pageHtml.includes('Abstract base class of all shapes.'));
  const saved = await connection.sendRequest('quillStone/save', {
    textDocument: { uri: uri(SHAPES), version: 4 }, elementId: 'Acme.Geometry.Shapes.TShape',
    html: pageHtml.replace('Abstract base class of all shapes.', 'The base class of all shapes.'), format: { maxWidth: 100 },
  });
  assert.deepEqual(Object.keys(saved), ['documentChanges']);
  assert.equal(saved.documentChanges.length, 1);
  assert.deepEqual(saved.documentChanges[0].textDocument, { uri: uri(SHAPES), version: 4 });
  const edit = saved.documentChanges[0].edits[0];
  assert.ok(edit.newText.startsWith('  /// <summary>The base class of all shapes.</summary>\r\n  /// <remarks>\r\n'), edit.newText);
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

  // Code before the `///` of the comment's first line survives a save, byte for byte, and
  // the new first line follows it.
  const OLD_FIRST = '  /// <summary>Abstract base class of all shapes.</summary>\r\n';
  assert.ok(text.includes(OLD_FIRST));
  const beside = text.replace(OLD_FIRST, '  { Deja vu }  /// <summary>Abstract base class of all shapes.</summary>\r\n');
  await connection.sendNotification('textDocument/didOpen', { textDocument: { uri: uri(SHAPES), languageId: 'pascal', version: 2, text: beside } });
  await connection.sendRequest('quillStone/load', {
    textDocument: shapes, elementId: 'Acme.Geometry.Shapes.TShape', layout: 'compact', outputPath: page, mode: 'design',
    contentEditable: true,
  });
  const besideHtml = fs.readFileSync(page, 'utf8');
  const besideSaved = await connection.sendRequest('quillStone/save', {
    textDocument: { uri: uri(SHAPES), version: 2 }, elementId: 'Acme.Geometry.Shapes.TShape',
    html: besideHtml.replace('Abstract base class of all shapes.', 'The base class of all shapes.'), format: { maxWidth: 100 },
  });
  const besideEdits = besideSaved.documentChanges[0].edits;
  assert.equal(besideEdits.length, 1);
  assert.deepEqual(besideEdits[0].range.start, { line: 50, character: 15 });
  const besideText = apply(beside, besideEdits);
  assert.ok(besideText.includes('\n  { Deja vu }  /// <summary>The base class of all shapes.</summary>\r\n  /// <remarks>\r\n'),
    besideText.split('\n').slice(48, 54).join('\n'));
  assert.equal(besideText, beside.replace('Abstract base class of all shapes.', 'The base class of all shapes.'),
    'nothing else changes');
  await connection.sendNotification('textDocument/didClose', { textDocument: { uri: uri(SHAPES) } });

  await stopServer(server);
  fs.rmSync(scratch, { recursive: true, force: true });
  done();
  console.log('doc editor session passed');
}

runSession(main);
