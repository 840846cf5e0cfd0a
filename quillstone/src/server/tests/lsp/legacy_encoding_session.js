// A save from the documentation editor into a unit written in windows-1252 without a
// mark, in a session with `quillstone server` from the vscode-jsonrpc client library: the
// page shows the accents, and the save's edit, applied by the client to the text it
// decoded as the server did, changes the edited comment and nothing else; the file
// encoded back is the old one with the new summary.
//
//   node legacy_encoding_session.js <quillstone> <folder of the sample>
'use strict';
const assert = require('assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { sessionArgs, uriIn, startServer, failIfIncomplete, initialize, loadGroup, stopServer, runSession } = require('./client');

const [exe, sampleDir] = sessionArgs('legacy_encoding_session.js <quillstone> <sample folder>');
const SHAPES = 'Source/Acme.Geometry.Shapes.pas';

// The text with the edits applied; positions count UTF-8 bytes of a line.
function apply(text, edits) {
  const bytes = Buffer.from(text, 'utf8');
  const lineStarts = [0];
  for (let i = 0; i < bytes.length; i++) if (bytes[i] === 0x0a) lineStarts.push(i + 1);
  const at = (p) => lineStarts[p.line] + p.character;
  const sorted = edits.map((e) => ({ a: at(e.range.start), b: at(e.range.end), t: e.newText })).sort((x, y) => x.a - y.a);
  const parts = [];
  let pos = 0;
  for (const e of sorted) {
    parts.push(bytes.subarray(pos, e.a), Buffer.from(e.t, 'utf8'));
    pos = e.b;
  }
  parts.push(bytes.subarray(pos));
  return Buffer.concat(parts).toString('utf8');
}

async function main() {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'qs-legacy-encoding-'));
  fs.cpSync(sampleDir, scratch, { recursive: true });
  const unit = path.join(scratch, SHAPES);
  // Accents before the comment, in it, and after it: every position behind one counts
  // what the client's text counts.
  const original = fs.readFileSync(unit, 'utf8')
    .replace('  /// <summary>Abstract base class of all shapes.</summary>',
      '  { Déjà vu }\r\n  /// <summary>Abstract base class of all shapes, à la carte.</summary>')
    .replace('  TShape = class abstract(TInterfacedPersistent, IShape)',
      '  TShape = class abstract(TInterfacedPersistent, IShape) { Noël }')
    .replace('  /// <remarks>\r\n  ///   <para>\r\n  ///   A shape has',
      '  /// <remarks>\r\n  ///   <para>\r\n  ///   Crème brûlée. A shape has');
  assert.ok(original.includes('Déjà vu') && original.includes('Crème brûlée.'));
  fs.writeFileSync(unit, Buffer.from(original, 'latin1')); // windows-1252 agrees with latin1 here

  const uri = uriIn(scratch);
  const server = startServer(exe, ['server']);
  const { connection } = server;
  const done = failIfIncomplete(server);
  await initialize(connection, { general: { positionEncodings: ['utf-8'] } });
  await loadGroup(connection, uri('Sample.groupproj'));

  const page = path.join(scratch, 'Start.html');
  await connection.sendRequest('quillStone/load', {
    textDocument: { uri: uri(SHAPES) }, elementId: 'Acme.Geometry.Shapes.TShape', layout: 'compact', outputPath: page,
    mode: 'design', contentEditable: true,
  });
  const html = fs.readFileSync(page, 'utf8');
  assert.ok(html.includes('Abstract base class of all shapes, à la carte.'), 'the page lost the accents');
  assert.ok(html.includes('Crème brûlée.'), 'the page lost the accents of the remarks');

  const saved = await connection.sendRequest('quillStone/save', {
    textDocument: { uri: uri(SHAPES), version: 1 }, elementId: 'Acme.Geometry.Shapes.TShape',
    html: html.replace('Abstract base class', 'The base class'), format: { maxWidth: 100 },
  });
  const edits = saved.documentChanges[0].edits;
  assert.ok(edits.length > 0, 'the save made no edit');
  for (const e of edits) assert.ok(!e.newText.includes('\uFFFD'), `a replacement character in ${JSON.stringify(e.newText)}`);
  // The comment may be laid out anew; the text around it stays as it was.
  const applied = apply(original, edits);
  const head = '  { Déjà vu }\r\n', tail = '  TShape = class abstract(TInterfacedPersistent, IShape) { Noël }';
  const split = (text) => [text.slice(0, text.indexOf(head) + head.length), text.slice(text.indexOf(tail))];
  assert.deepEqual(split(applied), split(original), 'the text around the comment changed');
  const comment = applied.slice(split(applied)[0].length, applied.indexOf(tail));
  assert.match(comment, /The base class of all shapes, à la carte\./);
  assert.match(comment, /Crème brûlée\./);
  assert.ok(!applied.includes('\uFFFD'));

  await stopServer(server);
  fs.rmSync(scratch, { recursive: true, force: true });
  done();
  console.log('legacy encoding session passed');
}

runSession(main);
