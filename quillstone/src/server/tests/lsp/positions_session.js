// Columns over the standard streams of `quillstone server`, from the vscode-jsonrpc client
// library, on a unit whose lines hold "ö", "ß", "ä" and the non-BMP "𝄞": once for each
// offer of the handshake. A client offering "utf-8" gets byte columns everywhere; any
// other client is answered "utf-16" and its standard requests count UTF-16 code units
// both ways (the containing declaration, the type hierarchy), while the product's
// `quillStone/...` requests count bytes whatever was chosen.
//
//   node positions_session.js <quillstone> <folder of the fixture package>
'use strict';
const assert = require('assert/strict');
const fs = require('fs');
const path = require('path');
const { sessionArgs, uriIn, startServer, failIfIncomplete, initialize, loadGroup, stopServer, runSession } = require('./client');

const [exe, fixtureDir] = sessionArgs('positions_session.js <quillstone> <fixture folder>');

const uri = uriIn(fixtureDir);
const UNIT = 'Marks.Sizes.pas';
const lines = fs.readFileSync(path.join(fixtureDir, UNIT), 'utf8').split('\r\n');

// Where `needle` (its first occurrence on the line that begins with `lineStart`) starts
// and ends, in UTF-16 units (JavaScript's own) and in UTF-8 bytes.
function place(lineStart, needle) {
  const line = lines.findIndex((l) => l.startsWith(lineStart));
  assert.ok(line >= 0, `no line ${lineStart}`);
  const at = lines[line].indexOf(needle);
  assert.ok(at >= 0, `no ${needle} on line ${line}`);
  const bytes = (units) => Buffer.byteLength(lines[line].slice(0, units), 'utf8');
  const end = at + needle.length;
  return {
    utf16: { start: { line, character: at }, end: { line, character: end } },
    bytes: { start: { line, character: bytes(at) }, end: { line, character: bytes(end) } },
  };
}

async function session(offer, expected) {
  const server = startServer(exe, ['server']);
  const { connection } = server;
  const done = failIfIncomplete(server);
  const init = await initialize(connection, offer);
  assert.equal(init.capabilities.positionEncoding, expected);
  await loadGroup(connection, uri('Marks.dproj'));
  const doc = { uri: uri(UNIT) };
  const inClient = (p) => (expected === 'utf-8' ? p.bytes : p.utf16);
  const what = `offer ${JSON.stringify(offer)}`;

  const declared = place('    function L', 'Länge');
  const base = place('  {', 'TGröße');
  const derived = place('  T', 'TÄhnlich');
  const named = place('  T', 'TGröße'); // the ancestor named behind "Ä"

  // The containing declaration of a statement in the method's body: the method, by its
  // declaration in the class.
  const statement = place('  Result', 'Result');
  const links = await connection.sendRequest('corvane/textDocument/containingDeclaration',
    { textDocument: doc, position: inClient(statement).start });
  assert.equal(links.length, 1, `${what}: ${JSON.stringify(links)}`);
  assert.deepEqual(links[0].targetSelectionRange, inClient(declared), what);

  // The type hierarchy asked at the ancestor's name behind "Ä", up and down again.
  const items = await connection.sendRequest('textDocument/prepareTypeHierarchy',
    { textDocument: doc, position: inClient(named).start });
  assert.deepEqual(items.map((i) => i.name), ['TGröße'], `${what}: ${JSON.stringify(items)}`);
  assert.deepEqual(items[0].selectionRange, inClient(base), what);
  const subs = await connection.sendRequest('typeHierarchy/subtypes', { item: items[0] });
  assert.deepEqual(subs.map((s) => s.name), ['TÄhnlich'], `${what}: ${JSON.stringify(subs)}`);
  assert.deepEqual(subs[0].selectionRange, inClient(derived), what);
  const supers = await connection.sendRequest('typeHierarchy/supertypes', { item: subs[0] });
  assert.deepEqual(supers.map((s) => s.name), ['TGröße'], `${what}: ${JSON.stringify(supers)}`);
  assert.deepEqual(supers[0].selectionRange, inClient(base), what);

  // The product's requests count bytes.
  const nodes = await connection.sendRequest('quillStone/structure', { textDocument: doc });
  const node = nodes.find((n) => n.name === 'TGröße');
  assert.ok(node, `${what}: ${JSON.stringify(nodes)}`);
  assert.deepEqual(node.location.selectionRange, base.bytes, what);
  const method = node.children.find((n) => n.name === 'Länge');
  assert.deepEqual(method.location.selectionRange, place('{', 'Länge').bytes, what);
  const enclosing = await connection.sendRequest('quillStone/enclosingElement',
    { textDocument: doc, position: derived.bytes.end });
  assert.equal(enclosing.element.elementId, 'Marks.Sizes.TÄhnlich', what);

  await stopServer(server);
  done();
}

async function main() {
  await session({ general: { positionEncodings: ['utf-16'] } }, 'utf-16');
  await session({}, 'utf-16');
  await session({ general: { positionEncodings: ['utf-16', 'utf-8'] } }, 'utf-8');
  console.log('positions session passed');
}

runSession(main);
