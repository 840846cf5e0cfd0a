// The entry of `quillstone server`: the documentation editor service's settings, its
// eight `quillStone/...` requests, the two update requests, and the language server's
// message loop.
//
//   auto conn = lsp_transport::Connection::stdio();
//   Result<void> r = quillstone::server::run(conn, "6.2.0.1027");
//   conn.close();   // the last response is written before the process ends
//
// The server advertises full-document synchronisation only, so the standard requests
// (hover, definition, completion, symbols) are answered -32601.
#pragma once

#include <string>

#include "kestrine/server/router.h"
#include "kestrine/server/server_settings.h"
#include "support/error.h"
#include "lsp_transport/connection.h"

namespace quillstone::server {

/// The settings of the shipped server: capabilities {"textDocumentSync": 1}, product
/// "quillstone", display name "Quillstone", the given version, the Tessaly edition.
kestrine::server::ServerSettings server_settings(std::string version);

/// Inserts the eight editor requests, in their order.
void register_editor_requests(kestrine::server::Router &router);

/// Serves the client on `connection` until it asks the server to exit or the input
/// ends; the loop's outcome. Update settings that `QUILLSTONE_UPDATE_SETTINGS` names but
/// that cannot be used do not stop it: their error is logged once and answers both
/// update requests.
kestrine::Result<void> run(lsp_transport::Connection &connection, std::string version);

} // namespace quillstone::server
