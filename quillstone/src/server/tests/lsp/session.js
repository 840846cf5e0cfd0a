// A scripted session with `quillstone server` from the vscode-jsonrpc client library:
// a request before initialize, the handshake and its answer, requests that are not
// served, shutdown and exit, and a standard output that holds nothing but frames.
//
//   node session.js <quillstone> <file URI of an existing source file>
'use strict';
const { spawn } = require('child_process');
const assert = require('assert/strict');
const rpc = require('vscode-jsonrpc/node');

const [exe, documentUri] = process.argv.slice(2);
if (!exe || !documentUri) {
  console.error('usage: node session.js <quillstone> <file URI>');
  process.exit(2);
}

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

async function expectError(promise, code, message) {
  await assert.rejects(promise, (e) => {
    assert.ok(e instanceof rpc.ResponseError, `not a response error: ${e}`);
    assert.equal(e.code, code);
    if (message !== undefined) assert.equal(e.message, message);
    return true;
  });
}

async function main() {
  const child = spawn(exe, ['server', '-v'], { stdio: ['pipe', 'pipe', 'pipe'] });
  const raw = [];
  child.stdout.on('data', (chunk) => raw.push(chunk));
  let stderr = '';
  child.stderr.on('data', (chunk) => (stderr += chunk));
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));

  const connection = rpc.createMessageConnection(new rpc.StreamMessageReader(child.stdout), new rpc.StreamMessageWriter(child.stdin));
  connection.listen();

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
  assert.equal(await connection.sendRequest('shutdown'), null);
  await connection.sendNotification('exit');

  const { code, signal } = await exited;
  connection.dispose();
  assert.equal(signal, null);
  assert.equal(code, 0, `exit status ${code}; stderr:\n${stderr}`);
  const frames = framesOf(Buffer.concat(raw));
  assert.equal(frames.length, 7);
  assert.ok(stderr.includes('Starting LSP Server...'), `no start-up line on stderr:\n${stderr}`);
  console.log(`session passed: ${frames.length} frames`);
}

main().catch((e) => {
  console.error(e && e.stack ? e.stack : e);
  process.exit(1);
});
