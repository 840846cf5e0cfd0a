/*
 * Answers symbol, hover, navigation, completion and type hierarchy requests by binding three
 * functions to the shared request_handler template: a reader for the params, the operation that
 * computes the result and a writer that turns it into JSON. The handlers have no state or logic of
 * their own; they pass on the ServerState and move the request in, so they differ only in the
 * template arguments. A new request needs a reader whose output fits the operation and a writer
 * that fits the operation's result.
 */
#include "standard_methods.h"

#include "kestrine/server/position_requests.h"
#include "kestrine/server/server_state.h"
#include "kestrine/server/symbols.h"
#include "kestrine/server/type_hierarchy.h"

namespace kestrine::server::standard {

using lsp_transport::Request;
using lsp_transport::Response;

namespace {

// A template argument has to name one function, so these wrappers each fix the argument type, and
// with it the write that is called.
json write_hover(const std::optional<Hover> &hover) { return write(hover); }
json write_links(const std::vector<LocationLink> &links) { return write(links); }
json write_completion(const std::vector<CompletionItem> &items) { return write(items); }
json write_document_symbols(const std::vector<DocumentSymbol> &symbols) { return write(symbols); }
// Unlike its neighbours this one calls protocol::write, as the merged symbol is a type of that
// namespace.
json write_merged_symbols(const std::vector<protocol::MergedDocumentSymbol> &symbols) {
  return protocol::write(symbols);
}
json write_workspace_symbols(const std::vector<WorkspaceSymbol> &symbols) { return write(symbols); }
json write_hierarchy_items(const std::vector<TypeHierarchyItem> &items) { return write(items); }

// Shared by the requests below that start from a cursor in a document.
constexpr auto kPositionParams = read_text_document_position_params;

} // namespace

Response document_symbol(ServerState &state, Request &&request) {
  return request_handler<read_document_symbol_params, symbols::document_symbol,
                         write_document_symbols>(state, std::move(request));
}
Response merged_document_symbol(ServerState &state, Request &&request) {
  return request_handler<read_document_symbol_params, symbols::merged_document_symbol,
                         write_merged_symbols>(state, std::move(request));
}
Response workspace_symbol(ServerState &state, Request &&request) {
  return request_handler<read_workspace_symbol_params, symbols::workspace_symbol,
                         write_workspace_symbols>(state, std::move(request));
}
Response hover(ServerState &state, Request &&request) {
  // The qualifier is needed: inside this namespace plain hover names the handler itself, not the
  // operation. The same holds for completion and containing_declaration below.
  return request_handler<kPositionParams, server::hover, write_hover>(state, std::move(request));
}
Response definition(ServerState &state, Request &&request) {
  return request_handler<kPositionParams, goto_definition, write_links>(state, std::move(request));
}
Response type_definition(ServerState &state, Request &&request) {
  return request_handler<kPositionParams, goto_type_definition, write_links>(state,
                                                                             std::move(request));
}
Response implementation(ServerState &state, Request &&request) {
  return request_handler<kPositionParams, goto_implementation, write_links>(state,
                                                                            std::move(request));
}
Response completion(ServerState &state, Request &&request) {
  return request_handler<kPositionParams, server::completion, write_completion>(state,
                                                                                std::move(request));
}
// Yields the items that a client sends back in supertypes and subtypes, which is why those two
// read an item instead of a position.
Response prepare_type_hierarchy(ServerState &state, Request &&request) {
  return request_handler<kPositionParams, type_hierarchy::prepare, write_hierarchy_items>(
      state, std::move(request));
}
Response supertypes(ServerState &state, Request &&request) {
  return request_handler<read_type_hierarchy_item_params, type_hierarchy::supertypes,
                         write_hierarchy_items>(state, std::move(request));
}
Response subtypes(ServerState &state, Request &&request) {
  return request_handler<read_type_hierarchy_item_params, type_hierarchy::subtypes,
                         write_hierarchy_items>(state, std::move(request));
}
Response containing_declaration(ServerState &state, Request &&request) {
  return request_handler<kPositionParams, server::containing_declaration, write_links>(
      state, std::move(request));
}

} // namespace kestrine::server::standard
