// A scripted workspace session with `quillstone server` from the vscode-jsonrpc client
// library, on the bundled sample: loading its project group, the refusals of a load,
// an edited project file that wins over the disk until it is closed, the active project
// moved by the group notifications, a document URI without a file path, and a debug log
// that never shows the value of a planted environment variable.
//
//   node workspace_session.js <quillstone> <folder of the sample>
'use strict';
const assert = require('assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { pathToFileURL } = require('url');
const rpc = require('vscode-jsonrpc/node');
const { sessionArgs, uriIn, startServer, failIfIncomplete, initialize, expectError, stopServer, runSession } = require('./client');

const [exe, sampleDir] = sessionArgs('workspace_session.js <quillstone> <sample folder>');

const SECRET = 'qs-planted-secret-9173';
const uri = uriIn(sampleDir);

// A request on a document that found a project: it may be served or fail later on, but
// not for want of a project.
async function expectProjectChosen(promise) {
  try {
    await promise;
  } catch (e) {
    assert.ok(e instanceof rpc.ResponseError, `not a response error: ${e}`);
    assert.notEqual(e.message, 'No active project.');
  }
}

function projectInfo(file, mainSource, name) {
  return {
    uri: uri(file), name, applicationType: 'Application', mainSource: uri(mainSource),
    configurations: ['Debug', 'Release'], platforms: ['Win32'], currentConfig: 'Debug', currentPlatform: 'Win32',
  };
}

async function main() {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'qs-workspace-session-'));
  const logFile = path.join(scratch, 'server.log');
  const loose = path.join(scratch, 'Loose.pas');
  fs.writeFileSync(loose, 'unit Loose;\ninterface\nimplementation\nend.\n');
  const looseDoc = { textDocument: { uri: pathToFileURL(loose).href } };

  const server = startServer(exe, ['server', '-v', '--log-file', logFile, '--log-level', 'debug']);
  const { connection } = server;
  const done = failIfIncomplete(server);

  await initialize(connection, {}, { QS_SECRET: SECRET, PATH: '/usr/bin' });

  // The project group with its two projects; both load.
  const load = (uris) => connection.sendRequest('corvane/workspace/load', { uris });
  let answer = await load([uri('Sample.groupproj')]);
  const group = answer.workspace.projects[0];
  assert.equal(Object.keys(group)[0], 'kind');
  assert.equal(group.kind, 'projectGroup');
  assert.equal(group.name, 'Sample');
  assert.deepEqual(group.projects.map((p) => p.name), ['AcmeCore', 'SampleApp']);
  assert.deepEqual(group.projects.map((p) => p.mainSource), [uri('AcmeCore.dpk'), uri('SampleApp.dpr')]);
  assert.equal(answer.workspace.activeProject.uri, uri('AcmeCore.dproj'));
  assert.deepEqual(answer.failures, []);

  // Refusals.
  await expectError(load([uri('SampleApp.dpr')]), -32603, `Unsupported project file type. '${path.join(sampleDir, 'SampleApp.dpr')}'`);
  await expectError(load([]), -32603, 'Single project file is required.');

  // The editor's text of a project file wins over the disk's, until the buffer closes.
  const disk = fs.readFileSync(path.join(sampleDir, 'AcmeCore.dproj'), 'utf8').replace(/^\uFEFF/, '');
  const edited = disk.replace('<MainSource>AcmeCore.dpk</MainSource>',
    '<MainSource>AcmeCore.dpk</MainSource><OutputFileName>EditedCore</OutputFileName>');
  assert.notEqual(edited, disk);
  await connection.sendNotification('textDocument/didOpen', { textDocument: { uri: uri('AcmeCore.dproj'), languageId: 'xml', version: 1, text: edited } });
  answer = await load([uri('Sample.groupproj')]);
  assert.deepEqual(answer.workspace.projects[0].projects.map((p) => p.name), ['EditedCore', 'SampleApp']);
  await connection.sendNotification('textDocument/didClose', { textDocument: { uri: uri('AcmeCore.dproj') } });
  answer = await load([uri('Sample.groupproj')]);
  assert.deepEqual(answer.workspace.projects[0].projects.map((p) => p.name), ['AcmeCore', 'SampleApp']);

  // The active project decides the project of a file that no project owns.
  await connection.sendNotification('corvane/workspace/didOpenProjectGroup', {
    projectGroup: {
      uri: uri('Sample.groupproj'), name: 'Sample', dependencies: [],
      projects: [projectInfo('AcmeCore.dproj', 'AcmeCore.dpk', 'AcmeCore'), projectInfo('SampleApp.dproj', 'SampleApp.dpr', 'SampleApp')],
    },
    activeProject: { uri: uri('SampleApp.dproj') },
  });
  await expectProjectChosen(connection.sendRequest('quillStone/structure', looseDoc));
  // A main source is no project file: the active project goes.
  await connection.sendNotification('corvane/workspace/didChangeActiveProject', { project: { uri: uri('SampleApp.dpr') } });
  await expectError(connection.sendRequest('quillStone/structure', looseDoc), -32603, 'No active project.');
  await connection.sendNotification('corvane/workspace/didChangeActiveProject', { project: { uri: uri('AcmeCore.dproj') } });
  await expectProjectChosen(connection.sendRequest('quillStone/structure', looseDoc));

  // No Delphi is registered on this machine; a toolchain change is taken without an answer.
  // The scan takes no params; vscode-jsonrpc sends a lone null argument as [null].
  assert.deepEqual(await connection.sendRequest('corvane/toolchain/scan'), []);
  await expectError(connection.sendRequest('corvane/toolchain/scan', {}), -32602, 'Invalid params. invalid type: map, expected unit');
  await expectError(connection.sendRequest('corvane/toolchain/scan', null), -32602, 'Invalid params. invalid type: sequence, expected unit');
  await connection.sendNotification('corvane/workspace/didChangeToolchain', { toolchain: { id: 'delphi-11-x86', kind: 'delphi', version: '11' } });
  await expectProjectChosen(connection.sendRequest('quillStone/structure', looseDoc));

  await expectError(connection.sendRequest('quillStone/structure', { textDocument: { uri: 'untitled:x' } }), -32603,
    'Failed to convert url to file path: `untitled:x`');

  await stopServer(server);

  const log = fs.readFileSync(logFile, 'utf8');
  assert.ok(log.includes('environment variables not shown'), 'the debug log holds no evaluated configuration');
  assert.ok(!log.includes(SECRET), 'the planted variable reached the log');
  assert.ok(!server.stderr.includes(SECRET), 'the planted variable reached standard error');
  fs.rmSync(scratch, { recursive: true, force: true });
  done();
  console.log('workspace session passed');
}

runSession(main);
