// A scripted workspace session with `quillstone server` from the vscode-jsonrpc client
// library, on the bundled sample: loading its project group, the refusals of a load,
// an edited project file that wins over the disk until it is closed, the active project
// moved by the group notifications, the group as the IDE extension and Neovim send it
// (no main source editor, an empty table for a map, a Win64 configuration, times as
// document versions, the IDE's version identifiers), a refused group shown to the user,
// buffers that go with their closed group, a document URI without a file path, and a
// debug log that never shows the value of a planted environment variable.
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

// The names of the document's structure, depth first.
async function structureNames(connection, doc) {
  const names = [];
  const walk = (nodes) => nodes.forEach((n) => { names.push(n.name); walk(n.children || []); });
  walk(await connection.sendRequest('quillStone/structure', doc));
  return names;
}

// The group as the extension sends it: SampleApp active on Win64 with a define of that
// configuration only and no main source editor, AcmeCore's properties as Neovim encodes
// an empty table; document versions are Unix seconds past 2^31.
async function extensionWorkspace(connection, scratch) {
  const shown = [];
  connection.onNotification('window/showMessage', (params) => shown.push(params));
  const unit = path.join(scratch, 'Platforms.pas');
  const disk = 'unit Platforms;\ninterface\n{$IFDEF ONLY64}\nprocedure OnlyOnWin64;\n{$ENDIF}\nprocedure Everywhere;\n' +
    'implementation\nprocedure Everywhere; begin end;\nend.\n';
  fs.writeFileSync(unit, disk);
  const doc = { textDocument: { uri: pathToFileURL(unit).href } };

  const app = {
    ...projectInfo('SampleApp.dproj', 'SampleApp.dpr', 'SampleApp'), mainSource: '', platforms: ['Win32', 'Win64'],
    currentPlatform: 'Win64', activeConfiguration: { name: 'Debug', platform: 'Win64', properties: { DCC_Define: 'ONLY64;DEBUG' } },
    personality: 'Delphi.Personality.12', projectGuid: '{00000000-0000-0000-0000-000000000001}', projectType: 'Application',
  };
  const core = { ...projectInfo('AcmeCore.dproj', 'AcmeCore.dpk', 'AcmeCore'), activeConfiguration: { name: 'Debug', platform: 'Win32', properties: [] } };
  const group = { uri: uri('Sample.groupproj'), name: 'Sample', dependencies: [], projects: [core, app] };
  await connection.sendNotification('corvane/workspace/didOpenProjectGroup', { projectGroup: group, activeProject: { uri: uri('SampleApp.dproj') } });
  assert.ok((await structureNames(connection, doc)).includes('OnlyOnWin64'), 'the Win64 configuration was not used');

  const time = 2 ** 31 + 1734;
  const edited = disk.replace('procedure Everywhere;\n', 'procedure Everywhere;\nprocedure Unsaved;\n');
  await connection.sendNotification('textDocument/didOpen', { textDocument: { ...doc.textDocument, languageId: 'pascal', version: time, text: edited } });
  assert.ok((await structureNames(connection, doc)).includes('Unsaved'), 'the didOpen was dropped');
  await connection.sendNotification('textDocument/didChange', {
    textDocument: { ...doc.textDocument, version: time + 1 },
    contentChanges: [{ text: edited.replace('Unsaved', 'Changed') }],
  });
  assert.ok((await structureNames(connection, doc)).includes('Changed'), 'the didChange was dropped');

  // The IDE's identifier of Delphi 10.4.
  await connection.sendNotification('corvane/workspace/didChangeToolchain', { toolchain: { id: 'delphi-104-x86', kind: 'delphi', version: '104' } });

  // A group that cannot be read is shown to the user and changes nothing.
  const { currentPlatform, ...withoutPlatform } = core;
  await connection.sendNotification('corvane/workspace/didOpenProjectGroup', { projectGroup: { ...group, projects: [withoutPlatform] } });
  assert.ok((await structureNames(connection, doc)).includes('Changed'));
  assert.deepEqual(shown, [{ type: 1, message: 'The project group was not opened: missing field `currentPlatform`' }]);

  // The closed group's buffers are no longer reported: the disk's text counts again.
  await connection.sendNotification('corvane/workspace/didCloseProjectGroup', { projectGroup: { uri: uri('Sample.groupproj') } });
  const names = await structureNames(connection, doc);
  assert.ok(names.includes('Everywhere') && !names.includes('Changed'), `after the close: ${names}`);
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

  await extensionWorkspace(connection, scratch);

  await stopServer(server);

  const log = fs.readFileSync(logFile, 'utf8');
  assert.ok(!log.includes('Failed to parse Delphi version string'), 'a version the extension sends was not understood');
  assert.ok(log.includes('environment variables not shown'), 'the debug log holds no evaluated configuration');
  assert.ok(!log.includes(SECRET), 'the planted variable reached the log');
  assert.ok(!server.stderr.includes(SECRET), 'the planted variable reached standard error');
  fs.rmSync(scratch, { recursive: true, force: true });
  done();
  console.log('workspace session passed');
}

runSession(main);
