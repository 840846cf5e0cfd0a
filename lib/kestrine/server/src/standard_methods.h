// The request handlers of the standard editor requests (and of the product's containing
// declaration), each the request frame of router.h over its params reader, operation and
// result writer; core_methods.cpp registers them. Kept in a unit of their own.
#pragma once

#include "kestrine/server/router.h"

namespace kestrine::server::standard {

lsp_transport::Response document_symbol(ServerState &state, lsp_transport::Request &&request);
lsp_transport::Response merged_document_symbol(ServerState &state,
                                               lsp_transport::Request &&request);
lsp_transport::Response workspace_symbol(ServerState &state, lsp_transport::Request &&request);
lsp_transport::Response hover(ServerState &state, lsp_transport::Request &&request);
lsp_transport::Response definition(ServerState &state, lsp_transport::Request &&request);
lsp_transport::Response type_definition(ServerState &state, lsp_transport::Request &&request);
lsp_transport::Response implementation(ServerState &state, lsp_transport::Request &&request);
lsp_transport::Response completion(ServerState &state, lsp_transport::Request &&request);
lsp_transport::Response prepare_type_hierarchy(ServerState &state,
                                               lsp_transport::Request &&request);
lsp_transport::Response supertypes(ServerState &state, lsp_transport::Request &&request);
lsp_transport::Response subtypes(ServerState &state, lsp_transport::Request &&request);
lsp_transport::Response containing_declaration(ServerState &state,
                                               lsp_transport::Request &&request);

} // namespace kestrine::server::standard
