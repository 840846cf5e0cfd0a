// Conversions between the analysis library's world (file ids, byte columns, outline kind
// codes) and the protocol's (file URIs, columns in the client's encoding, SymbolKind and
// CompletionItemKind numbers), shared by every standard request handler and by the
// documentation editor service.
//
//   convert::symbol_kind(11)               == 5   (Class)
//   convert::completion_item_kind(33)      == 14  (Keyword)
//   Locations utf16(db, PositionEncoding::Utf16);
//   utf16.byte_column(file, 3, 4)          // line 3 is "  é😀 X": character 4 (UTF-16) is byte 9
//   utf16.range(file, {{3, 9}, {3, 10}})   -> {{3, 4}, {3, 5}}
//   utf16.uri(file)->href()                -> "file:///p/Shapes.pas"
//
// With the "utf-8" encoding every column passes through unchanged and no text is read;
// with "utf-16" the line's text is read from the database (the open buffer's, when the
// document is open) to count code units.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <absl/container/flat_hash_map.h>

#include "kestrine/analysis/analysis_host.h"
#include "kestrine/db/database.h"
#include "kestrine/db/loc_table.h"
#include "kestrine/db/symbol_index.h"
#include "kestrine/server/lsp_results.h"
#include "kestrine/server/position_encoding.h"
#include "kestrine/source/line_map.h"
#include "whatwg_url/url.h"

namespace kestrine::completion {
struct CompletionEntry;
} // namespace kestrine::completion

namespace kestrine::server::convert {

/// The analysis library's location of a declaration: file, whole range, name range.
using RangeLocation = db::ResolvedLoc;

/// The protocol SymbolKind of an outline kind code; total.
int symbol_kind(uint8_t code);
/// The protocol CompletionItemKind of an outline kind code (33 is a keyword); total.
int completion_item_kind(uint8_t code);

/// The range unchanged, as a protocol range (byte columns).
Range lsp_range_copy(const LineColRange &range);

/// The `file:` URI of an absolute path; none for a path that has none (a relative one).
std::optional<whatwg_url::Url> file_uri_from_path(std::string_view path);

/// The server's own location record; always written with all three members.
struct SymbolLocation {
  whatwg_url::Url uri;
  Range range;
  Range selection_range;
  /// {"uri", "range", "selectionRange"}, in this order.
  json serialize() const;
};

/// The location with its file's URI and both ranges unchanged (byte columns). A file
/// without a location or whose path has no URI is a broken invariant (every path the
/// database holds is absolute).
SymbolLocation to_symbol_location(analysis::Analysis &analysis, const RangeLocation &location);
/// The same conversion, for the editor service's structure nodes.
SymbolLocation to_node_location(analysis::Analysis &analysis, const RangeLocation &location);

/// The offset moved to the start of the identifier that ends there (`utils::identifier_start`
/// on the file's text); the file is unchanged.
FileOffset identifier_start(db::Database &db, FileOffset at);
/// The offset moved to the end of the identifier that begins at or runs through it.
FileOffset identifier_end(db::Database &db, FileOffset at);

/// The places of one snapshot's files in the protocol's form: their file URIs, and columns
/// between the client's position encoding and byte columns. Keeps the URIs it made and the
/// text of the last file it read; holds `db` by reference.
class Locations {
public:
  /// `log_target` names the target of the warnings of `uri`.
  Locations(db::Database &db, PositionEncoding encoding,
            std::string_view log_target = "kestrine_server::server")
      : db_(db), encoding_(encoding), log_target_(log_target) {}

  db::Database &db() { return db_; }
  PositionEncoding encoding() const { return encoding_; }
  /// The file URI of the file's path; none (with a warning event, once per file) for no
  /// file or a path without one. The reference is valid until the next call.
  const std::optional<whatwg_url::Url> &uri(types::SourceFileId file);
  /// The byte column of the request's `character` on `line` of `file`. A character past
  /// the line's end stays past it by as much; a line the file does not have keeps the
  /// character as it is (the offset computation then fails).
  uint32_t byte_column(types::SourceFileId file, uint32_t line, uint32_t character);
  /// A position of `file` in the client's encoding.
  Position position(types::SourceFileId file, LineCol at);
  /// A range of `file` in the client's encoding.
  Range range(types::SourceFileId file, const LineColRange &range);

private:
  /// The text of `line` without its line break; none when the file has no such line.
  std::optional<std::string_view> line_text(types::SourceFileId file, uint32_t line);

  db::Database &db_;
  PositionEncoding encoding_;
  std::string_view log_target_;
  absl::flat_hash_map<uint32_t, std::optional<whatwg_url::Url>> uris_;
  types::SourceFileId cached_file_;
  const std::string *text_ = nullptr;
  const LineMap *lines_ = nullptr;
};

/// The link of a navigation target's location: its file's URI and both ranges, no
/// origin range. None, with a warning event, when the location has no file or its path
/// no URI.
std::optional<LocationLink> to_location_link(Locations &locations, const RangeLocation &location);

/// The item of a completion candidate: label, kind, detail and sort text when present.
CompletionItem to_completion_item(const completion::CompletionEntry &entry);

/// A symbol-search item as a WorkspaceSymbol located at its name (`location`'s selection
/// range); none, with a warning event, when its file has no URI.
std::optional<WorkspaceSymbol> to_workspace_symbol(Locations &locations,
                                                   const db::SymbolItem &item);

} // namespace kestrine::server::convert
