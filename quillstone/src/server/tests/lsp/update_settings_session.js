// `quillstone server` started with an update settings file it cannot use (not JSON, an http
// service, a bad key, no file at all), from the vscode-jsonrpc client library: the server
// starts and serves, both update requests answer -32603 with the settings error, and the
// log holds that error once with its reason.
//
//   node update_settings_session.js <quillstone> <folder of the sample>
'use strict';
const assert = require('assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { sessionArgs, uriIn, startServer, failIfIncomplete, initialize, loadGroup, expectError, stopServer, runSession } = require('./client');

const [exe, sampleDir] = sessionArgs('update_settings_session.js <quillstone> <sample folder>');
const uri = uriIn(sampleDir);

const cases = [
  { name: 'not JSON', text: '{"serviceUrl": ', reason: 'the settings are not a JSON object' },
  { name: 'http URL', text: '{"serviceUrl": "http://updates.example.com"}', reason: '`serviceUrl` must be an absolute https URL' },
  { name: 'bad key', text: '{"clientKey": "short"}', reason: 'Invalid client key: expected 24 base64 characters, got 5' },
  { name: 'missing file', text: null, reason: 'the file cannot be opened' },
];

const offer = {
  version: '6.2.0.0', releaseDate: '2025-03-01', downloadUrl: 'https://updates.example.com/files/Setup.exe',
  fileName: 'Setup.exe', fileSize: 10, checksum: '00'.repeat(32),
};

async function session(scratch, c, index) {
  const settingsFile = path.join(scratch, `update-${index}.json`);
  if (c.text !== null) fs.writeFileSync(settingsFile, c.text);
  const logFile = path.join(scratch, `server-${index}.log`);
  process.env.QUILLSTONE_UPDATE_SETTINGS = settingsFile;
  const server = startServer(exe, ['server', '--log-file', logFile, '--log-level', 'debug']);
  delete process.env.QUILLSTONE_UPDATE_SETTINGS;
  const { connection } = server;
  const done = failIfIncomplete(server);

  const init = await initialize(connection, {});
  assert.equal(init.serverInfo.name, 'Quillstone', c.name);
  await loadGroup(connection, uri('Sample.groupproj'));
  const structure = await connection.sendRequest('quillStone/structure', { textDocument: { uri: uri('Source/Acme.Geometry.Shapes.pas') } });
  assert.ok(Array.isArray(structure) && structure.length > 0, `${c.name}: ${JSON.stringify(structure)}`);

  const error = `Failed to read update settings \`${settingsFile}\``;
  const updatesDir = path.join(scratch, `Updates-${index}`);
  for (let round = 0; round < 2; ++round) {
    await expectError(connection.sendRequest('corvane/update/check', { mode: 1, autoDownload: false, updatesDir }), -32603, error);
    await expectError(connection.sendRequest('corvane/update/download', { updatesDir, update: offer }), -32603, error);
  }
  assert.ok(!fs.existsSync(updatesDir), `${c.name}: the updates folder was made`);
  await stopServer(server);

  const lines = fs.readFileSync(logFile, 'utf8').split('\n').filter((l) => l.includes('Failed to read update settings'));
  assert.equal(lines.length, 1, `${c.name}:\n${lines.join('\n')}`);
  assert.ok(lines[0].includes(`${error}: ${c.reason}`), `${c.name}: ${lines[0]}`);
  assert.ok(/ERROR/.test(lines[0]), lines[0]);
  done();
}

async function main() {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'qs-update-settings-session-'));
  for (const [index, c] of cases.entries()) await session(scratch, c, index);
  fs.rmSync(scratch, { recursive: true, force: true });
  console.log('update settings session passed');
}

runSession(main);
