// The language-server methods the core registers, in registration order. A row with a
// capability is registered only when the advertised capabilities hold that member.
// A method without a row, or whose capability is not advertised, is answered -32601
// (requests) or dropped (notifications) like any unknown method.
#include <variant>

#include "kestrine/server/protocol/workspace_notifications.h"
#include "kestrine/server/server_state.h"
#include "kestrine/server/workspace/open_documents.h"
#include "kestrine/server/workspace/toolchain_scan.h"
#include "kestrine/server/workspace/workspace_methods.h"
#include "standard_methods.h"

namespace kestrine::server {
namespace {

// Adapts the member function to the free-function shape that request_handler takes. Its json
// result is already the finished answer, which is why the table pairs it with the as_is writer.
Result<json> initialize(ServerState &state, InitializeParams params) {
  return state.initialize(std::move(params));
}

// Puts a new immutable value in place of the old one instead of changing it, so code that still
// holds the earlier pointer keeps seeing the value it started with.
void set_trace(ServerState &state, SetTraceParams params) {
  state.trace = std::make_shared<const TraceValue>(params.value);
}

// Accepts the notification and leaves the state as it is. The row still runs the params reader, so
// the method counts as known and its params are parsed.
void did_change_project_group(ServerState &, protocol::DidChangeProjectGroupParams) {}

// Checks nothing beyond the JSON type, so members the server does not know survive and go back to
// the client with the item.
ReadResult<json> any_item(const json &v) {
  if (!v.is_object())
    return std::unexpected(json_read::invalid_type(v, "struct CompletionItem"));
  return v;
}
// Resolving adds nothing: an item sent as {"label": "Foo", "kind": 3} comes back unchanged.
Result<json> resolve_completion_item(ServerState &, json item) { return item; }

// Writer for handlers whose result is json already; request_handler wants a writer even when there
// is nothing to convert.
json as_is(json value) { return value; }

// corvane/toolchain/scan takes no params: null or none, nothing else ({} neither).
ReadResult<std::monostate> no_params(const json &v) {
  // An empty object fails here with an error that names "map" as the thing found and "unit" as the
  // thing expected.
  if (!v.is_null())
    return std::unexpected(json_read::invalid_type(v, "unit"));
  return std::monostate{};
}
// The monostate stands for params that carry no data, which gives the scan the same two-argument
// form as the other handlers.
Result<std::vector<protocol::Toolchain>> scan_toolchains(ServerState &, std::monostate) {
  return workspace::scan_toolchains();
}
// Starting from an explicit array makes a scan that finds nothing answer [] and not null.
json write_toolchains(std::vector<protocol::Toolchain> toolchains) {
  json out = json::array();
  for (const auto &t : toolchains)
    out.push_back(protocol::write(t));
  return out;
}

// protocol::write accepts several record types, so it is wrapped in a function with one signature
// that can be named as a template argument.
json write_load_response(protocol::LoadWorkspaceResponse response) {
  return protocol::write(response);
}

// Each row holds a method name, the capability it depends on (empty for none), a request handler
// and a notification handler; exactly one of the two handlers is set. The handler templates take
// the params reader first, then the function to call, and for requests the writer of the result.
// Two rows may share a capability: without completionProvider, both textDocument/completion and
// completionItem/resolve stay unregistered.
const MethodEntry kCoreMethods[] = {
    {"initialize", "", request_handler<read_initialize_params, initialize, as_is>, nullptr},
    {"$/setTrace", "", nullptr, notification_handler<read_set_trace_params, set_trace>},
    {"corvane/toolchain/scan", "", request_handler<no_params, scan_toolchains, write_toolchains>,
     nullptr},
    {"corvane/workspace/didChangeToolchain", "", nullptr,
     notification_handler<protocol::read_did_change_toolchain_params, did_change_toolchain>},
    {"corvane/workspace/load", "",
     request_handler<protocol::read_load_workspace_params, load_workspace, write_load_response>,
     nullptr},
    {"corvane/workspace/didOpenProjectGroup", "", nullptr,
     notification_handler<protocol::read_did_open_project_group_params, did_open_project_group,
                          refuse_project_group>},
    {"corvane/workspace/didCloseProjectGroup", "", nullptr,
     notification_handler<protocol::read_did_close_project_group_params, did_close_project_group>},
    {"corvane/workspace/didChangeActiveProject", "", nullptr,
     notification_handler<protocol::read_did_change_active_project_params,
                          did_change_active_project>},
    {"corvane/project/didChangeConfiguration", "", nullptr,
     notification_handler<protocol::read_did_change_project_configuration_params,
                          did_change_project_configuration>},
    {"corvane/workspace/didChangeProjectGroup", "", nullptr,
     notification_handler<protocol::read_did_change_project_group_params,
                          did_change_project_group>},
    {"textDocument/didOpen", "", nullptr,
     notification_handler<read_did_open_text_document_params, did_open_text_document>},
    {"textDocument/didClose", "", nullptr,
     notification_handler<read_did_close_text_document_params, did_close_text_document>},
    {"textDocument/didChange", "", nullptr,
     notification_handler<read_did_change_text_document_params, did_change_text_document>},
    {"textDocument/documentSymbol", "documentSymbolProvider", standard::document_symbol, nullptr},
    {"corvane/textDocument/mergedDocumentSymbol", "documentSymbolProvider",
     standard::merged_document_symbol, nullptr},
    {"workspace/symbol", "workspaceSymbolProvider", standard::workspace_symbol, nullptr},
    {"textDocument/hover", "hoverProvider", standard::hover, nullptr},
    {"textDocument/definition", "definitionProvider", standard::definition, nullptr},
    {"textDocument/typeDefinition", "typeDefinitionProvider", standard::type_definition, nullptr},
    {"textDocument/implementation", "implementationProvider", standard::implementation, nullptr},
    {"textDocument/completion", "completionProvider", standard::completion, nullptr},
    {"completionItem/resolve", "completionProvider",
     request_handler<any_item, resolve_completion_item, as_is>, nullptr},
    {"textDocument/prepareTypeHierarchy", "", standard::prepare_type_hierarchy, nullptr},
    {"typeHierarchy/supertypes", "", standard::supertypes, nullptr},
    {"typeHierarchy/subtypes", "", standard::subtypes, nullptr},
    {"corvane/textDocument/containingDeclaration", "", standard::containing_declaration, nullptr},
};

} // namespace

// ServerState::run calls this before its message loop starts. The order matters, because after the
// handshake the loop looks up the document-symbol method in the router to decide whether dynamic
// registration applies.
void register_core_methods(Router &router, const json &capabilities) {
  router.insert(kCoreMethods, capabilities);
}

} // namespace kestrine::server
