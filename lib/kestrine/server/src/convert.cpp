/*
 * Turns analysis results into the records sent to the client: kind numbers, URIs, ranges, links,
 * completion items and workspace symbols. Locations take one of two paths. The SymbolLocation
 * functions copy lines and columns as they stand and treat a file without a URI as fatal, while
 * Locations converts columns to the client's encoding and answers nothing, after a warning, for
 * such a file. Locations keeps state between calls: the URI of each file asked for, and the text
 * and line map of the last file whose columns it converted.
 */
#include "kestrine/server/convert.h"

#include <array>

#include "kestrine/completion/completion.h"
#include "support/fatal.h"
#include "kestrine/utils/identifier_bounds.h"
#include "support/log.h"

namespace kestrine::server::convert {

namespace {

/// SymbolKind by outline kind code 0 to 32; 33 and above give Method.
constexpr std::array<uint8_t, 33> kSymbolKinds{
    6,  6,                     // 0, 1: methods of a type
    9,  6,  6,  6,  9,  6, 25, // 2 to 8: constructor ... class operator
    2,  3,                     // 9 unit or namespace, 10
    5,  23, 5,  11, 11, 5, 5,  // 11 to 17: class, record, object, interface, dispinterface, helpers
    10, 24, 23,                // 18 enumeration, 19 procedural type, 20 other type
    13, 14, 14, 12, 22, 8, 6,  7, // 21 variable ... 28 property
    24, 3,  26, 13,               // 29, 30 label, 31 type parameter, 32 parameter
};
constexpr int kMethodSymbolKind = 6;

/// CompletionItemKind by outline kind code 0 to 33; above 33 gives Method.
constexpr std::array<uint8_t, 34> kCompletionKinds{
    2,  2,                        // 0, 1
    4,  2,  2,  2, 4,  2, 24,     // 2 to 8: constructors 4, operator 24
    9,  9,                        // 9, 10: modules
    7,  22, 7,  8, 8,  7, 7,      // 11 to 17
    13, 23, 22,                   // 18 to 20
    6,  21, 21, 3, 20, 5, 2,  10, // 21 to 28
    23, 9,  25, 6,                // 29 to 32
    14,                           // 33: keyword
};
constexpr int kMethodCompletionKind = 2;

// Both public location functions end here. The caller must pass a location with a file whose path
// converts to a URI, as there is no empty result to fall back on.
SymbolLocation symbol_location(analysis::Analysis &analysis, const RangeLocation &location) {
  if (!location.file)
    fatal("a symbol location without a file");
  const std::string &path = analysis.file_path(location.file);
  std::optional<whatwg_url::Url> uri = file_uri_from_path(path);
  if (!uri)
    fatal("the path '" + path + "' has no file URI");
  return SymbolLocation{std::move(*uri), lsp_range_copy(location.range),
                        lsp_range_copy(location.selection_range)};
}

} // namespace

int symbol_kind(uint8_t code) {
  return code < kSymbolKinds.size() ? kSymbolKinds[code] : kMethodSymbolKind;
}

// The two tables differ in length, so the same code can be in range here and past the end in
// symbol_kind: 33 gives 14 here but 6 there.
int completion_item_kind(uint8_t code) {
  return code < kCompletionKinds.size() ? kCompletionKinds[code] : kMethodCompletionKind;
}

// No encoding is applied, so the columns stay in the unit of the input; Locations::range is the
// converting counterpart.
Range lsp_range_copy(const LineColRange &range) {
  return Range{{range.start.line, range.start.column}, {range.end.line, range.end.column}};
}

std::optional<whatwg_url::Url> file_uri_from_path(std::string_view path) {
  return whatwg_url::Url::from_file_path(path);
}

json SymbolLocation::serialize() const {
  json out = json::object();
  out["uri"] = uri.href();
  out["range"] = write(range);
  out["selectionRange"] = write(selection_range);
  return out;
}

SymbolLocation to_symbol_location(analysis::Analysis &analysis, const RangeLocation &location) {
  return symbol_location(analysis, location);
}

SymbolLocation to_node_location(analysis::Analysis &analysis, const RangeLocation &location) {
  return symbol_location(analysis, location);
}

FileOffset identifier_start(db::Database &db, FileOffset at) {
  const std::string &text = db.source_file_text(types::SourceFileId::from_u32(at.file.id));
  return FileOffset{at.file, utils::identifier_start(text, at.offset)};
}

FileOffset identifier_end(db::Database &db, FileOffset at) {
  const std::string &text = db.source_file_text(types::SourceFileId::from_u32(at.file.id));
  return FileOffset{at.file, utils::identifier_end(text, at.offset)};
}

// The entry is inserted before the conversion is tried, so a failure is remembered as an empty
// value and its warning is logged once per file for this object. The returned reference points
// into that cache.
const std::optional<whatwg_url::Url> &Locations::uri(types::SourceFileId file) {
  auto [it, added] = uris_.try_emplace(file.as_u32());
  if (!added)
    return it->second;
  if (!file) {
    log::warn(log_target_, "A location without a file is left out");
    return it->second;
  }
  const std::string &path = db_.source_file_path(file);
  it->second = file_uri_from_path(path);
  if (!it->second)
    log::warn(log_target_, "Failed to convert path to URI: {:?}", path);
  return it->second;
}

// The view excludes the line ending and borrows the database's text. Text and line map are fetched
// again only when the file changes, so callers rely on that text staying in place between calls.
std::optional<std::string_view> Locations::line_text(types::SourceFileId file, uint32_t line) {
  if (file != cached_file_ || !text_) {
    text_ = &db_.source_file_text(file);
    lines_ = &db_.source_file_line_map(file).map;
    cached_file_ = file;
  }
  std::optional<uint32_t> start = lines_->line_start(line);
  if (!start)
    return std::nullopt;
  std::optional<uint32_t> next = lines_->line_start(line + 1);
  size_t end = next ? *next : text_->size();
  std::string_view text = std::string_view(*text_).substr(*start, end - *start);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

// Client to server direction. A UTF-8 character offset already is a byte column, so no text is
// loaded; a line that does not exist returns the character unchanged.
uint32_t Locations::byte_column(types::SourceFileId file, uint32_t line, uint32_t character) {
  if (encoding_ == PositionEncoding::Utf8)
    return character;
  std::optional<std::string_view> text = line_text(file, line);
  return text ? to_byte_column(*text, character, encoding_) : character;
}

// The reverse of byte_column. With UTF-16, the x in "é x" moves from byte column 3 to 2, since é
// takes two bytes but one unit. The file check keeps a missing file from reaching the database
// lookups.
Position Locations::position(types::SourceFileId file, LineCol at) {
  if (encoding_ == PositionEncoding::Utf8 || !file)
    return Position{at.line, at.column};
  std::optional<std::string_view> text = line_text(file, at.line);
  return Position{at.line, text ? from_byte_column(*text, at.column, encoding_) : at.column};
}

Range Locations::range(types::SourceFileId file, const LineColRange &range) {
  return Range{position(file, range.start), position(file, range.end)};
}

// The URI reference stays usable while the ranges are computed, because range touches only the
// text cache and not the URI cache.
std::optional<LocationLink> to_location_link(Locations &locations, const RangeLocation &location) {
  const std::optional<whatwg_url::Url> &uri = locations.uri(location.file);
  if (!uri)
    return std::nullopt;
  return LocationLink{uri->href(), locations.range(location.file, location.range),
                      locations.range(location.file, location.selection_range)};
}

CompletionItem to_completion_item(const completion::CompletionEntry &entry) {
  CompletionItem item;
  item.label = std::string(entry.label.view());
  item.kind = completion_item_kind(entry.kind);
  item.detail = entry.detail;
  // Left unset when the entry has none; a client then sorts by the label.
  if (entry.sort_text)
    item.sort_text = std::string(entry.sort_text->view());
  return item;
}

std::optional<WorkspaceSymbol> to_workspace_symbol(Locations &locations,
                                                   const db::SymbolItem &item) {
  const std::optional<whatwg_url::Url> &uri = locations.uri(item.location.file);
  if (!uri)
    return std::nullopt;
  WorkspaceSymbol symbol;
  symbol.name = std::string(item.name.view());
  symbol.kind = symbol_kind(item.kind);
  if (item.container)
    symbol.container_name = std::string(item.container->view());
  symbol.uri = uri->href();
  // The selection range is sent, not the full range of the item's location.
  symbol.range = locations.range(item.location.file, item.location.selection_range);
  return symbol;
}

} // namespace kestrine::server::convert
