-- The handshake from Neovim's own LSP client, as an editor starts a server: initialize,
-- a standard request that is not served, an editor request before any project, the
-- sample's project group announced as the IDE extension announces it, the editor request
-- again, then shutdown and exit. Neovim writes an empty Lua table as [], so the empty
-- build properties of the announced configurations arrive as an empty array.
--
--   QS_EXE=<quillstone> QS_DOC=<file URI> QS_SAMPLE=<file URI of the sample folder> QS_RESULT=<file>
--     nvim --headless --clean -c "luafile neovim_session.lua"
local exe, doc, sample, result_file = os.getenv('QS_EXE'), os.getenv('QS_DOC'), os.getenv('QS_SAMPLE'), os.getenv('QS_RESULT')
local failures = {}
local function check(ok, what) if not ok then table.insert(failures, what) end end

local exit_code
local client_id = vim.lsp.start_client({
  name = 'quillstone',
  cmd = { exe, 'server', '-v' },
  root_dir = vim.fn.getcwd(),
  on_exit = function(code, signal) exit_code = code end,
})
check(client_id ~= nil, 'client did not start')
local client = vim.lsp.get_client_by_id(client_id)
check(vim.wait(10000, function() return client.initialized end, 20), 'no initialize answer')

check(client.server_capabilities ~= nil and client.server_capabilities.textDocumentSync == 1, 'textDocumentSync is not 1')
check(client.server_capabilities ~= nil and client.server_capabilities.hoverProvider == nil, 'hover advertised')

local hover = client.request_sync('textDocument/hover', { textDocument = { uri = doc }, position = { line = 0, character = 0 } }, 5000)
check(hover and hover.err and hover.err.code == -32601, 'hover was not -32601')
local structure = client.request_sync('quillStone/structure', { textDocument = { uri = doc } }, 5000)
check(structure and structure.err and structure.err.code == -32603 and structure.err.message == 'No active project.',
      'structure was not "No active project."')

local function project(name, main_source)
  return {
    uri = sample .. '/' .. name .. '.dproj', name = name, applicationType = 'Application',
    mainSource = sample .. '/' .. main_source, configurations = { 'Debug', 'Release' }, platforms = { 'Win32' },
    currentConfig = 'Debug', currentPlatform = 'Win32',
    activeConfiguration = { name = 'Debug', platform = 'Win32', properties = {} },
  }
end
client.notify('corvane/workspace/didOpenProjectGroup', {
  projectGroup = {
    uri = sample .. '/Sample.groupproj', name = 'Sample', dependencies = {},
    projects = { project('AcmeCore', 'AcmeCore.dpk'), project('SampleApp', 'SampleApp.dpr') },
  },
  activeProject = { uri = sample .. '/AcmeCore.dproj' },
})
structure = client.request_sync('quillStone/structure', { textDocument = { uri = doc } }, 10000)
local answered = structure and structure.err == nil and type(structure.result) == 'table'
check(answered, 'structure after the group was announced: ' .. vim.inspect(structure and (structure.err or structure.result)))
if answered then
  local names = {}
  for _, node in ipairs(structure.result) do names[node.name] = true end
  check(names['TShape'] and names['TCircle'], 'structure without TShape and TCircle: ' .. vim.inspect(vim.tbl_keys(names)))
end

client.stop()
check(vim.wait(10000, function() return exit_code ~= nil end, 20), 'server did not exit')
check(exit_code == 0, 'exit status ' .. tostring(exit_code))

local f = io.open(result_file, 'w')
if #failures == 0 then f:write('ok\n') else f:write(table.concat(failures, '\n') .. '\n') end
f:close()
vim.cmd('qa!')
