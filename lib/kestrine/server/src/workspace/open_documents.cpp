/*
 * Reads the open, change and close notifications of text documents and applies them to the
 * database. The text of an opened or changed buffer replaces the file's text there, and an opened
 * file that has a project also joins the set of open files; closing takes it out and restores the
 * saved text. Notifications have no reply, so a uri that gives no file just ends the handler.
 */
#include "kestrine/server/workspace/open_documents.h"

#include "kestrine/db/source_text.h"
#include "kestrine/server/server_state.h"
#include "kestrine/server/workspace/build_configuration.h"

namespace kestrine::server {

using namespace json_read;
using workspace::kWorkspaceLogTarget;

namespace {

// Keeps the range as raw JSON; did_change_text_document works from the text alone.
ReadResult<json> any_value(const json &v) { return v; }

ReadResult<TextDocumentContentChangeEvent> read_content_change(const json &v) {
  return read_record(v, "TextDocumentContentChangeEvent", TextDocumentContentChangeEvent{},
                     [](TextDocumentContentChangeEvent &r) {
                       return std::vector<Field>{
                           field("range", Presence::Optional, r.range, any_value),
                           field("rangeLength", Presence::Optional, r.range_length, u32),
                           field("text", Presence::Required, r.text, text)};
                     });
}

} // namespace

ReadResult<DidOpenTextDocumentParams> read_did_open_text_document_params(const json &v) {
  // The placeholder only gives the url member a value to start from. textDocument is required, so
  // a successful read replaces it.
  return read_record(
      v, "DidOpenTextDocumentParams", DidOpenTextDocumentParams{{placeholder_url(), {}, 0, {}}},
      [](DidOpenTextDocumentParams &r) {
        return std::vector<Field>{field("textDocument", Presence::Required, r.text_document,
                                        protocol::read_text_document_item)};
      });
}

ReadResult<DidChangeTextDocumentParams> read_did_change_text_document_params(const json &v) {
  return read_record(v, "DidChangeTextDocumentParams",
                     DidChangeTextDocumentParams{{placeholder_url(), 0}, {}},
                     [](DidChangeTextDocumentParams &r) {
                       return std::vector<Field>{
                           field("textDocument", Presence::Required, r.text_document,
                                 read_versioned_text_document_identifier),
                           field("contentChanges", Presence::Required, r.content_changes,
                                 [](const json &j) { return list(j, read_content_change); })};
                     });
}

ReadResult<DidCloseTextDocumentParams> read_did_close_text_document_params(const json &v) {
  return read_record(
      v, "DidCloseTextDocumentParams", DidCloseTextDocumentParams{{placeholder_url()}},
      [](DidCloseTextDocumentParams &r) {
        return std::vector<Field>{field("textDocument", Presence::Required, r.text_document,
                                        read_text_document_identifier)};
      });
}

void did_open_text_document(ServerState &state, DidOpenTextDocumentParams params) {
  auto file = state.file_id_for_owned_uri(params.text_document.uri);
  if (!file) {
    log::event(Level::Warn, kWorkspaceLogTarget,
               "Failed to convert text document uri to file path.",
               {{"e", file.error().display()}});
    return;
  }
  auto &db = state.analysis_host().db();
  db.set_source_file_text(*file, std::move(params.text_document.text));
  // The text is stored first and stays even without a project; only the entry in the open set
  // depends on one. project_for_file has dropped its snapshot by the time it returns, so the write
  // below does not meet it.
  if (!state.project_for_file(*file))
    return;
  // The set is copied, edited and set again as a whole, so the files already open must be carried
  // over.
  db::OpenFiles open = db.open_files();
  open.files.insert(*file);
  db.set_open_files(std::move(open));
}

void did_change_text_document(ServerState &state, DidChangeTextDocumentParams params) {
  auto file = state.file_id_for_uri(params.text_document.uri);
  if (!file)
    return;
  // Takes exactly one change and uses its text as the whole document. An empty list or several
  // changes leave the old text in place.
  if (params.content_changes.size() != 1) {
    log::warn(kWorkspaceLogTarget,
              "Expected one whole-document change of {}, got {}; the text is kept",
              params.text_document.uri.href(), params.content_changes.size());
    return;
  }
  state.analysis_host().db().set_source_file_text(*file,
                                                  std::move(params.content_changes.front().text));
}

void did_close_text_document(ServerState &state, DidCloseTextDocumentParams params) {
  auto file = state.file_id_for_uri(params.text_document.uri);
  if (!file)
    return;
  auto &db = state.analysis_host().db();
  // A file that was opened while it had no project was not added to the set, and erasing it then
  // changes nothing.
  if (state.project_for_file(*file)) {
    db::OpenFiles open = db.open_files();
    open.files.erase(*file);
    db.set_open_files(std::move(open));
  }
  // The buffer's text goes with the buffer: analysis sees the saved file again.
  restore_saved_text(db, *file);
}

void restore_saved_text(db::Database &db, types::SourceFileId file) {
  std::string disk = db::read_source_file(db, file);
  // Compares first, so closing a buffer whose text equals the saved file sets nothing in the
  // database.
  if (db.source_file_text(file) != disk)
    db.set_source_file_text(file, std::move(disk));
}

} // namespace kestrine::server
