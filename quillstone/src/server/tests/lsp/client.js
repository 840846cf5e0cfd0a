// What the scripted sessions with `quillstone server` share: the command line, the server
// on standard streams behind a vscode-jsonrpc connection, the handshake, the load of a
// project group, the expected error answers and the orderly end.
'use strict';
const { spawn } = require('child_process');
const assert = require('assert/strict');
const path = require('path');
const { pathToFileURL } = require('url');
const rpc = require('vscode-jsonrpc/node');

// The two arguments of `node <usage>`; without them, the usage line and status 2.
function sessionArgs(usage) {
  const [first, second] = process.argv.slice(2);
  if (!first || !second) {
    console.error(`usage: node ${usage}`);
    process.exit(2);
  }
  return [first, second];
}

// The file URI of `file` inside `dir`.
const uriIn = (dir) => (file) => pathToFileURL(path.join(dir, file)).href;

// `quillstone` run with `args`, its standard error collected into `stderr`, and a
// listening connection on its standard streams.
function startServer(exe, args) {
  const child = spawn(exe, args, { stdio: ['pipe', 'pipe', 'pipe'] });
  const server = { child, stderr: '' };
  child.stderr.on('data', (chunk) => (server.stderr += chunk));
  server.exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  server.connection = rpc.createMessageConnection(new rpc.StreamMessageReader(child.stdout), new rpc.StreamMessageWriter(child.stdin));
  server.connection.listen();
  return server;
}

// A server that dies leaves requests that never settle, and node would end quietly: an
// end with status 0 before the returned function is called fails and shows the server's
// standard error.
function failIfIncomplete(server) {
  let passed = false;
  process.on('exit', (code) => {
    if (!passed && code === 0) {
      console.error(`the session ended before it was complete; the server's standard error:\n${server.stderr}`);
      process.exitCode = 1;
    }
  });
  return () => {
    passed = true;
  };
}

// The initialize request for a Delphi 12 toolchain and then the initialized notification;
// the answer to initialize.
async function initialize(connection, capabilities, envVars = { PATH: '/usr/bin' }) {
  const result = await connection.sendRequest('initialize', {
    processId: process.pid, rootUri: null, capabilities,
    initializationOptions: { toolchain: { kind: 'delphi', version: '12' }, envVars },
  });
  await connection.sendNotification('initialized', {});
  return result;
}

// `corvane/workspace/load` of the project group `groupUri`, where no project fails; the
// answer.
async function loadGroup(connection, groupUri) {
  const loaded = await connection.sendRequest('corvane/workspace/load', { uris: [groupUri] });
  assert.deepEqual(loaded.failures, []);
  return loaded;
}

// The request fails with `code` and, when given, `message`.
async function expectError(promise, code, message) {
  await assert.rejects(promise, (e) => {
    assert.ok(e instanceof rpc.ResponseError, `not a response error: ${e}`);
    assert.equal(e.code, code);
    if (message !== undefined) assert.equal(e.message, message);
    return true;
  });
}

// Shutdown and exit; the server ends by itself with status 0.
async function stopServer(server) {
  assert.equal(await server.connection.sendRequest('shutdown'), null);
  await server.connection.sendNotification('exit');
  const { code, signal } = await server.exited;
  server.connection.dispose();
  assert.equal(signal, null);
  assert.equal(code, 0, `exit status ${code}; stderr:\n${server.stderr}`);
}

// Runs the session; an exception ends node with status 1.
function runSession(main) {
  main().catch((e) => {
    console.error(e && e.stack ? e.stack : e);
    process.exit(1);
  });
}

module.exports = { sessionArgs, uriIn, startServer, failIfIncomplete, initialize, loadGroup, expectError, stopServer, runSession };
