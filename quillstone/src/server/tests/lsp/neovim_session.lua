-- The handshake from Neovim's own LSP client, as an editor starts a server: initialize,
-- a standard request that is not served, an editor request, a project group in Neovim's
-- own encoding (an empty table is sent as []), then shutdown and exit.
--
--   QS_EXE=<quillstone> QS_DOC=<file URI> QS_RESULT=<file> nvim --headless --clean -c "luafile neovim_session.lua"
local exe, doc, result_file = os.getenv('QS_EXE'), os.getenv('QS_DOC'), os.getenv('QS_RESULT')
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

local sample = (doc:gsub('/Source/[^/]*$', ''))
local core = {
  uri = sample .. '/AcmeCore.dproj', name = 'AcmeCore', applicationType = 'Package', mainSource = sample .. '/AcmeCore.dpk',
  configurations = { 'Debug' }, platforms = { 'Win32' }, currentConfig = 'Debug', currentPlatform = 'Win32',
  activeConfiguration = { name = 'Debug', platform = 'Win32', properties = {} },
}
client.notify('corvane/workspace/didOpenProjectGroup', {
  projectGroup = { uri = sample .. '/Sample.groupproj', name = 'Sample', projects = { core }, dependencies = {} },
  activeProject = { uri = core.uri },
})
local opened = client.request_sync('quillStone/structure', { textDocument = { uri = doc } }, 5000)
check(opened and opened.result and #opened.result > 0,
      'the group with an empty table was not opened: ' .. vim.inspect(opened))

client.stop()
check(vim.wait(10000, function() return exit_code ~= nil end, 20), 'server did not exit')
check(exit_code == 0, 'exit status ' .. tostring(exit_code))

local f = io.open(result_file, 'w')
if #failures == 0 then f:write('ok\n') else f:write(table.concat(failures, '\n') .. '\n') end
f:close()
vim.cmd('qa!')
