// A scripted session with `quillstone server` from the vscode-jsonrpc client library:
// a request before initialize, the handshake and its answer, requests that are not
// served, shutdown and exit, and a standard output that holds nothing but frames.
//
//   node session.js <quillstone> <file URI of an existing source file>
'use strict';
const assert = require('assert/strict');
const { sessionArgs, startServer, expectError, stopServer, runSession } = require('./client');

const [exe, documentUri] = sessionArgs('session.js <quillstone> <file URI>');

// Splits the bytes of standard output into frames; fails on anything else.
function framesOf(bytes) {
  const bodies = [];
  let pos = 0;
  while (pos < bytes.length) {
    const headerEnd = bytes.indexOf('\r\n\r\n', pos, 'latin1');
    assert.ok(headerEnd >= 0, `stray output at byte ${pos}: ${bytes.subarray(pos, pos + 40).toString('latin1')}`);
    const header = bytes.subarray(pos, headerEnd).toString('latin1');
    const match = /^Content-Length: (\d+)$/.exec(header);
    assert.ok(match, `not a frame header: ${JSON.stringify(header)}`);
    const start = headerEnd + 4;
    const length = Number(match[1]);
    assert.ok(start + length <= bytes.length, 'a frame is cut short');
    bodies.push(JSON.parse(bytes.subarray(start, start + length).toString('utf8')));
    pos = start + length;
  }
  return bodies;
}

async function main() {
  const server = startServer(exe, ['server', '-v']);
  const { connection } = server;
  const raw = [];
  server.child.stdout.on('data', (chunk) => raw.push(chunk));

  const position = { textDocument: { uri: documentUri }, position: { line: 0, character: 0 } };
  await expectError(connection.sendRequest('textDocument/hover', position), -32002);

  const result = await connection.sendRequest('initialize', {
    processId: process.pid,
    clientInfo: { name: 'vscode-jsonrpc session', version: '1' },
    rootUri: null,
    capabilities: { general: { positionEncodings: ['utf-16'] } },
    initializationOptions: { toolchain: { kind: 'delphi', version: '12' }, envVars: { PATH: '/usr/bin' } },
  });
  assert.equal(
    JSON.stringify(result),
    JSON.stringify({ capabilities: { positionEncoding: 'utf-16', textDocumentSync: 1 }, serverInfo: { name: 'Quillstone', version: '6.2.0.1027' } })
  );
  await connection.sendNotification('initialized', {});

  await expectError(connection.sendRequest('textDocument/hover', position), -32601, 'Method not found: textDocument/hover');
  await expectError(connection.sendRequest('textDocument/completion', position), -32601, 'Method not found: textDocument/completion');
  await expectError(connection.sendRequest('quillStone/structure', { textDocument: { uri: documentUri } }), -32603, 'No active project.');
  await expectError(connection.sendRequest('quillStone/structure', {}), -32602, 'Invalid params. missing field `textDocument`');
  await stopServer(server);

  const frames = framesOf(Buffer.concat(raw));
  assert.equal(frames.length, 7);
  assert.ok(server.stderr.includes('Starting LSP Server...'), `no start-up line on stderr:\n${server.stderr}`);
  console.log(`session passed: ${frames.length} frames`);
}

runSession(main);
