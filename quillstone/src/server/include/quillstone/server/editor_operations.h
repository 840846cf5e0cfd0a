// The server operations of four editor requests: `quillStone/load`, `quillStone/save`,
// `quillStone/check` and `quillStone/format`. Each resolves its documents and projects
// first, then works on one snapshot, released on every path; none writes the database.
//
//   load_documentation(state, {uri, "Acme.Geometry.Shapes.TShape", compact, "/tmp/p/Start.html",
//   design})
//     -> null; the page is in /tmp/p/Start.html
//   save_documentation(state, {{uri, 7}, "Acme.Geometry.Shapes.TShape.Area", "<html>...", false,
//   {80}})
//     -> {"documentChanges":[{"textDocument":{"uri":..., "version":7},"edits":[...]}]}
//   check_documentation(state, {projects: [AcmeCore.dproj]})
//     -> [{"textDocument":{"uri":".../Acme.Geometry.Shapes.pas"},"diagnostics":[...]}]
#pragma once

#include "kestrine/server/server_state.h"
#include "quillstone/server/editor_records.h"

namespace quillstone::server {

/// Writes the element's page to `outputPath`, which must be an absolute path of an
/// ".html" or ".htm" file that is neither a folder nor a source file of the workspace;
/// the page is written to a temporary file beside it and renamed over it. Answers null.
kestrine::Result<json> load_documentation(kestrine::server::ServerState &state,
                                          LoadDocumentationParams params);

/// The workspace edit that writes the edited documentation as the element's comment; its
/// version is the request's for the request's own document, null for another file.
kestrine::Result<json> save_documentation(kestrine::server::ServerState &state,
                                          SaveDocumentationParams params);

/// The documentation diagnostics of the scope, one entry per file that has any, the
/// files in the order they were first met.
kestrine::Result<json> check_documentation(kestrine::server::ServerState &state,
                                           CheckDocParams params);

/// Every documentation comment of the scope re-emitted once: one `TextDocumentEdit` per
/// file reached (files in first-seen order, version null), edits that change nothing left
/// out.
kestrine::Result<json> format_documentation(kestrine::server::ServerState &state,
                                            FormatDocParams params);

/// "Project not found: <uri>".
kestrine::Error project_not_found(const whatwg_url::Url &uri);

} // namespace quillstone::server
