// The client's editor buffers: `textDocument/didOpen`, `didChange` and `didClose` with
// full-document synchronisation. An open or a change makes the buffer's text the file's
// text for every later query; a close brings the text on disk back.
//
//   did_open_text_document(state, {textDocument: {uri, "pascal", 1, "unit A; ..."}})
//     // the text is the file's; the file joins `OpenFiles` when a project is chosen for it
//   did_close_text_document(state, {textDocument: {uri}})
//     // the file leaves `OpenFiles` and its text is read from disk again
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kestrine/server/lsp_records.h"
#include "kestrine/server/protocol/project_records.h"
#include "kestrine/types/ids.h"

namespace kestrine::db {
class Database;
}

namespace kestrine::server {

class ServerState;

struct DidOpenTextDocumentParams {
  protocol::TextDocumentItem text_document;
};

/// One change; with full synchronisation its text is the whole document. The range is
/// read but never used.
struct TextDocumentContentChangeEvent {
  std::optional<json> range;
  std::optional<uint32_t> range_length;
  std::string text;
};

struct DidChangeTextDocumentParams {
  VersionedTextDocumentIdentifier text_document;
  std::vector<TextDocumentContentChangeEvent> content_changes;
};

struct DidCloseTextDocumentParams {
  TextDocumentIdentifier text_document;
};

ReadResult<DidOpenTextDocumentParams> read_did_open_text_document_params(const json &v);
ReadResult<DidChangeTextDocumentParams> read_did_change_text_document_params(const json &v);
ReadResult<DidCloseTextDocumentParams> read_did_close_text_document_params(const json &v);

/// Sets the file's text; adds the file to `OpenFiles` when a project can be chosen for
/// it. A URI without a file path is the warning "Failed to convert text document uri to
/// file path." and changes nothing.
void did_open_text_document(ServerState &state, DidOpenTextDocumentParams params);
/// Takes the one change's text as the whole document. Any other number of changes is a
/// warning and leaves the text as it was; so does a URI without a file path, silently.
void did_change_text_document(ServerState &state, DidChangeTextDocumentParams params);
/// Removes the file from `OpenFiles` (when a project can be chosen for it) and gives it
/// the text on disk again.
void did_close_text_document(ServerState &state, DidCloseTextDocumentParams params);

/// Gives `file` the text on disk again, dropping what an editor buffer gave it; writes
/// only when the two differ.
void restore_saved_text(db::Database &db, types::SourceFileId file);

} // namespace kestrine::server
