// The documentation inspector's structure, enclosing-element, element-resolution and
// folding requests over the standard streams of `quillstone server`, from the
// vscode-jsonrpc client library, on the bundled sample; the handshake chooses "utf-16"
// and the answers still count bytes.
//
//   node editor_session.js <quillstone> <folder of the sample>
'use strict';
const assert = require('assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { pathToFileURL } = require('url');
const { sessionArgs, uriIn, startServer, failIfIncomplete, initialize, loadGroup, stopServer, runSession } = require('./client');

const [exe, sampleDir] = sessionArgs('editor_session.js <quillstone> <sample folder>');

const uri = uriIn(sampleDir);
const SHAPES = 'Source/Acme.Geometry.Shapes.pas';

function everyNode(nodes, visit) {
  for (const n of nodes) {
    visit(n);
    if (n.children) everyNode(n.children, visit);
  }
}

// The start lines of the "///" blocks of a text, without those that a disabled
// conditional section holds.
function commentBlockStarts(text) {
  const lines = text.split(/\r\n|\r|\n/);
  const starts = [];
  let disabled = false;
  for (let i = 0; i < lines.length; i++) {
    if (lines[i].startsWith('{$IFDEF ACME_FEATURE_LEGACY_API}')) disabled = true;
    if (lines[i].startsWith('{$ENDIF}')) disabled = false;
    const doc = /^\s*\/\/\//.test(lines[i]);
    const before = i > 0 && /^\s*\/\/\//.test(lines[i - 1]);
    if (doc && !before && !disabled) starts.push(i);
  }
  return starts;
}

async function main() {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'qs-editor-session-'));
  const server = startServer(exe, ['server']);
  const { connection } = server;
  const done = failIfIncomplete(server);

  const init = await initialize(connection, { general: { positionEncodings: ['utf-16'] } });
  assert.equal(init.capabilities.positionEncoding, 'utf-16');
  await loadGroup(connection, uri('Sample.groupproj'));
  const doc = { uri: uri(SHAPES) };

  // Structure: symbol nodes, then the unit-part markers; members in the record's order;
  // never any tags.
  const nodes = await connection.sendRequest('quillStone/structure', { textDocument: doc });
  const firstMarker = nodes.findIndex((n) => n.kind === 3);
  assert.ok(firstMarker > 0, 'no marker node after the symbol nodes');
  assert.ok(nodes.slice(firstMarker).every((n) => n.kind === 3), 'a symbol node after a marker node');
  assert.deepEqual(nodes.slice(firstMarker).map((n) => n.name).slice(0, 2), ['unit Acme.Geometry.Shapes', 'interface section']);
  const shape = nodes.find((n) => n.name === 'TShape');
  assert.deepEqual(Object.keys(shape), ['name', 'kind', 'visibility', 'detail', 'location', 'elementId', 'cref', 'isOverload', 'children']);
  assert.deepEqual(Object.keys(nodes[firstMarker]), ['name', 'kind', 'visibility', 'location', 'isOverload']);
  assert.deepEqual(Object.keys(shape.location), ['uri', 'range', 'selectionRange']);
  assert.equal(shape.elementId, 'Acme.Geometry.Shapes.TShape');
  const create = shape.children.filter((n) => n.name === 'Create');
  assert.deepEqual(create.map((n) => [n.elementId, n.isOverload]),
    [['Acme.Geometry.Shapes.TShape.Create(string)', true], ['Acme.Geometry.Shapes.TShape.Create(string,TGeoPoint)', true]]);
  everyNode(nodes, (n) => {
    assert.ok(!('tags' in n), `tags on ${n.name}`);
    assert.ok(!('children' in n) || n.children.length > 0, `empty children on ${n.name}`);
  });

  // Enclosing element inside a method body, and past the end of the file.
  const text = fs.readFileSync(path.join(sampleDir, SHAPES), 'utf8');
  const lines = text.split('\r\n');
  const body = lines.indexOf('function TShape.Describe: string;') + 2;
  assert.ok(body > 2);
  const at = (line, character, document = doc) =>
    connection.sendRequest('quillStone/enclosingElement', { textDocument: document, position: { line, character } });
  const inside = await at(body, 4);
  assert.equal(inside.element.elementId, 'Acme.Geometry.Shapes.TShape.Describe');
  assert.equal(inside.element.location.uri, doc.uri);
  assert.deepEqual(inside.range, { start: { line: body, character: 0 }, end: { line: body + 1, character: 0 } });
  const past = await at(lines.length + 10, 0);
  assert.equal(JSON.stringify(past), JSON.stringify({ element: null, range: { start: { line: lines.length + 10, character: 0 }, end: { line: lines.length + 11, character: 0 } } }));

  // Resolution gives the same location; the id in another letter case gives null.
  const versioned = { uri: doc.uri, version: 4 };
  const resolved = await connection.sendRequest('quillStone/resolveElement', { textDocument: versioned, elementId: inside.element.elementId });
  assert.deepEqual(resolved, inside.element.location);
  assert.equal(await connection.sendRequest('quillStone/resolveElement', { textDocument: doc, elementId: inside.element.elementId.toUpperCase() }), null);
  assert.equal(await connection.sendRequest('quillStone/resolveElement', { textDocument: doc, elementId: 'Acme.Geometry.Types.TGeoPoint' }), null);

  // Folding: one range per documentation comment, from its first "///" to the start of
  // the line after its last.
  const ranges = await connection.sendRequest('quillStone/foldingRange', { textDocument: doc });
  const starts = commentBlockStarts(text);
  assert.equal(ranges.length, starts.length);
  assert.deepEqual(ranges.map((r) => r.start.line).sort((a, b) => a - b), starts);
  for (const r of ranges) {
    assert.equal(lines[r.start.line].indexOf('///'), r.start.character);
    assert.equal(r.end.character, 0);
    assert.ok(lines[r.end.line - 1].trimStart().startsWith('///') && !lines[r.end.line].trimStart().startsWith('///'));
  }

  // A line with "ä" before the caret: columns count bytes although "utf-16" was chosen.
  const loose = path.join(scratch, 'Loose.pas');
  const looseText = 'unit Loose;\r\n\r\ninterface\r\n\r\n{ä}function Twice(A: Integer): Integer; {x}\r\n\r\n' +
    'implementation\r\n\r\nfunction Twice(A: Integer): Integer;\r\nbegin\r\n  Result := A * 2;\r\nend;\r\n\r\nend.\r\n';
  fs.writeFileSync(loose, looseText);
  const looseDoc = { uri: pathToFileURL(loose).href };
  await connection.sendNotification('textDocument/didOpen', { textDocument: { ...looseDoc, languageId: 'pascal', version: 1, text: looseText } });
  // "{ä}" is 4 bytes and 3 UTF-16 units; the declaration's last byte ends at byte 40.
  assert.equal((await at(4, 4, looseDoc)).element.elementId, 'Loose.Twice');
  assert.equal((await at(4, 40, looseDoc)).element.elementId, 'Loose.Twice');
  assert.equal((await at(4, 41, looseDoc)).element, null);
  assert.equal((await at(4, 3, looseDoc)).element, null);
  assert.deepEqual(await connection.sendRequest('quillStone/foldingRange', { textDocument: looseDoc }), []);

  await stopServer(server);
  fs.rmSync(scratch, { recursive: true, force: true });
  done();
  console.log('editor session passed');
}

runSession(main);
