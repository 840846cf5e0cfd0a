// The per-file edits that the comment formatting gathered, as the `TextDocumentEdit`
// records of a workspace edit: one record per file, in the order given, with the file's
// `file:` URL and no version.
//
//   text_document_edits(db, {{file("C:\\Src\\My Unit.pas"), {edit}}})
//     -> [{"textDocument":{"uri":"file:///C:/Src/My%20Unit.pas","version":null},"edits":[...]}]
//
// Paths are absolute Windows paths (drive or UNC, also in their "\\?\" extended-length
// forms) or, where the database runs on POSIX, absolute POSIX paths.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "kestrine/db/database.h"
#include "kestrine/server/lsp_records.h"
#include "whatwg_url/url.h"

namespace quillstone::server {

/// The edits of one source file, in the order they were made.
struct FileEdits {
  kestrine::db::SourceFileId file;
  std::vector<kestrine::server::TextEdit> edits;
};

/// One `TextDocumentEdit` for each pair, in order, edits unchanged (an empty list still
/// gives its record). A file whose path has no `file:` URL (relative, drive-relative,
/// device path, a UNC server that is no URL host) is left out and logged as a warning;
/// it never fails the call. Consumes `files`; only reads the database.
std::vector<kestrine::server::TextDocumentEdit> text_document_edits(kestrine::db::Database &db,
                                                                    std::vector<FileEdits> files);

/// The `file:` URL of an absolute path as above; none for any other path.
std::optional<whatwg_url::Url> file_url_of_path(std::string_view path);

} // namespace quillstone::server
