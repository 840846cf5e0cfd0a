// The editor requests that `quillstone server` serves with its shipped settings, from the
// vscode-jsonrpc client library, on the bundled sample: the containing declaration inside
// TShape.Draw, the type hierarchy of TCircle up to TShape and down again, an item whose
// data names a removed unit (an empty answer and the error log line), the caret on the
// keyword of a generic method after the unit's full parse, the last line number there
// is, and the standard requests that the shipped settings do not advertise (-32601).
//
//   node requests_session.js <quillstone> <folder of the sample>
'use strict';
const assert = require('assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { sessionArgs, uriIn, startServer, failIfIncomplete, initialize, loadGroup, expectError, stopServer, runSession } = require('./client');

const [exe, sampleDir] = sessionArgs('requests_session.js <quillstone> <sample folder>');

const uri = uriIn(sampleDir);
const shapesFile = path.join(sampleDir, 'Source', 'Acme.Geometry.Shapes.pas');
const shapes = uri('Source/Acme.Geometry.Shapes.pas');
const shapesText = fs.readFileSync(shapesFile, 'utf8');

// The position of `needle` (its nth occurrence) plus `delta` characters; the sample is
// ASCII, so UTF-16 units and bytes agree.
function positionOf(needle, delta = 0, nth = 0) {
  let at = -1;
  for (let i = 0; i <= nth; ++i) {
    at = shapesText.indexOf(needle, at + 1);
    assert.ok(at >= 0, `no ${needle} in the sample`);
  }
  at += delta;
  const before = shapesText.slice(0, at);
  const line = before.split('\n').length - 1;
  return { line, character: at - (before.lastIndexOf('\n') + 1) };
}
const lineOf = (needle) => positionOf(needle).line;

async function main() {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'qs-requests-session-'));
  const logFile = path.join(scratch, 'server.log');
  const server = startServer(exe, ['server', '-v', '--log-file', logFile, '--log-level', 'debug']);
  const { connection } = server;
  const done = failIfIncomplete(server);

  const init = await initialize(connection, { general: { positionEncodings: ['utf-16'] } });
  assert.equal(init.capabilities.positionEncoding, 'utf-16');
  await loadGroup(connection, uri('Sample.groupproj'));

  // Not advertised by the shipped settings.
  const at = (position) => ({ textDocument: { uri: shapes }, position });
  for (const method of ['textDocument/hover', 'textDocument/definition', 'textDocument/typeDefinition', 'textDocument/implementation',
    'textDocument/completion']) {
    await expectError(connection.sendRequest(method, at({ line: 0, character: 0 })), -32601, `Method not found: ${method}`);
  }
  for (const method of ['textDocument/documentSymbol', 'corvane/textDocument/mergedDocumentSymbol']) {
    await expectError(connection.sendRequest(method, { textDocument: { uri: shapes } }), -32601, `Method not found: ${method}`);
  }
  await expectError(connection.sendRequest('workspace/symbol', { query: 'TShape' }), -32601, 'Method not found: workspace/symbol');

  // The containing declaration of a statement inside TShape.Draw: the routine, by its
  // declaration in the class (whose range takes in its documentation comment).
  const inDraw = positionOf('Lines.Add(Describe)', 2);
  let links = await connection.sendRequest('corvane/textDocument/containingDeclaration', at(inDraw));
  assert.equal(links.length, 1, JSON.stringify(links));
  assert.deepEqual(Object.keys(links[0]), ['targetUri', 'targetRange', 'targetSelectionRange']);
  assert.equal(links[0].targetUri, shapes);
  const declared = positionOf('Draw(Lines: TStrings); virtual;');
  assert.deepEqual(links[0].targetSelectionRange, { start: declared, end: { line: declared.line, character: declared.character + 4 } });
  assert.ok(links[0].targetRange.start.line <= declared.line && declared.line <= links[0].targetRange.end.line, JSON.stringify(links));
  links = await connection.sendRequest('corvane/textDocument/containingDeclaration', at({ line: 0, character: 0 }));
  assert.ok(Array.isArray(links));

  // The type hierarchy of TCircle: up to TShape, and TShape down again.
  const items = await connection.sendRequest('textDocument/prepareTypeHierarchy', at(positionOf('TCircle = class(TShape)', 3)));
  assert.equal(items.length, 1, JSON.stringify(items));
  const circle = items[0];
  assert.deepEqual(Object.keys(circle), ['name', 'kind', 'detail', 'uri', 'range', 'selectionRange', 'data']);
  assert.equal(circle.name, 'TCircle');
  assert.equal(circle.kind, 5);
  assert.equal(circle.uri, shapes);
  assert.equal(circle.selectionRange.start.line, lineOf('TCircle = class(TShape)'));
  assert.equal(circle.data, 'AcmeCore:Acme.Geometry.Shapes|Acme.Geometry.Shapes.TCircle');
  const supers = await connection.sendRequest('typeHierarchy/supertypes', { item: circle });
  assert.deepEqual(supers.map((s) => s.name), ['TShape'], JSON.stringify(supers));
  assert.equal(supers[0].data, 'AcmeCore:Acme.Geometry.Shapes|Acme.Geometry.Shapes.TShape');
  const subs = await connection.sendRequest('typeHierarchy/subtypes', { item: supers[0] });
  const names = subs.map((s) => s.name);
  for (const name of ['TCircle', 'TRectangle', 'TPolygon']) assert.ok(names.includes(name), JSON.stringify(names));
  assert.deepEqual(await connection.sendRequest('typeHierarchy/subtypes', { item: circle }), []);

  // An item whose data names a removed unit: [] and one error line quoting it.
  const removed = 'AcmeCore:Acme.Geometry.Removed|Acme.Geometry.Removed.TCircle';
  assert.deepEqual(await connection.sendRequest('typeHierarchy/supertypes', { item: { ...circle, data: removed } }), []);
  const { data, ...noData } = circle;
  assert.deepEqual(await connection.sendRequest('typeHierarchy/subtypes', { item: noData }), []);

  // After the full parse of a unit, the caret on the keyword of a generic method: no
  // item, and the server goes on answering.
  const transforms = uri('Source/Acme.Geometry.Transforms.pas');
  const transformsText = fs.readFileSync(path.join(sampleDir, 'Source', 'Acme.Geometry.Transforms.pas'), 'utf8');
  const applyLine = transformsText.split('\n').findIndex((l) => l.includes('class procedure Apply<T: TPolygon>'));
  assert.ok(applyLine >= 0);
  assert.ok(Array.isArray(await connection.sendRequest('quillStone/structure', { textDocument: { uri: transforms } })));
  for (let character = 10; character <= 19; ++character) {
    const keyword = { textDocument: { uri: transforms }, position: { line: applyLine, character } };
    assert.deepEqual(await connection.sendRequest('textDocument/prepareTypeHierarchy', keyword), [], `character ${character}`);
  }

  // The last line number there is: the whole-line range stays on it, and the error names it.
  const last = at({ line: 4294967295, character: 0 });
  const enclosing = await connection.sendRequest('quillStone/enclosingElement', last);
  assert.deepEqual(enclosing.range, { start: { line: 4294967295, character: 0 }, end: { line: 4294967295, character: 4294967295 } });
  await expectError(connection.sendRequest('textDocument/prepareTypeHierarchy', last), -32603,
    `Line 4294967296 is beyond the end of ${shapesFile}`);

  await stopServer(server);
  const log = fs.readFileSync(logFile, 'utf8');
  const lines = log.split('\n').filter((l) => l.includes('Failed to decode symbol key'));
  assert.equal(lines.length, 1, log);
  assert.ok(lines[0].includes(`Failed to decode symbol key: '${removed}'`), lines[0]);
  assert.ok(/ERROR/i.test(lines[0]), lines[0]);
  assert.ok(lines[0].includes('kestrine_server::server::type_hierarchy'), lines[0]);
  fs.rmSync(scratch, { recursive: true, force: true });
  done();
  console.log('requests session passed');
}

runSession(main);
