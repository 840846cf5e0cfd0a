// The standard LSP records that the server core reads: the `initialize` params, trace
// settings, text document identifiers (plain and versioned) and positions, and the params of the
// standard requests (lsp_results.h holds what they answer).
//
//   read_initialize_params(json::parse(R"({"capabilities":{},"clientInfo":{"name":"Neovim"}})"))
//   read_text_document_identifier(json::parse(R"({"uri":"Unit1.pas"})")).error()
//     -> "relative URL without a base: \"Unit1.pas\""
//
// Client capabilities are kept as the JSON the client sent; the members the server looks
// at are read from it where they are used.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kestrine/server/json_read.h"
#include "whatwg_url/url.h"

namespace kestrine::server {

using json_read::json;
using json_read::ReadResult;

enum class TraceValue : uint8_t { Off, Messages, Verbose };

struct ClientInfo {
  std::string name;
  std::optional<std::string> version;
};

struct InitializeParams {
  std::optional<uint32_t> process_id;
  std::optional<ClientInfo> client_info;
  json capabilities = json::object(); ///< the client's capabilities as sent
  std::optional<TraceValue> trace;
  std::optional<json> initialization_options; ///< absent when missing or null
};

struct SetTraceParams {
  TraceValue value = TraceValue::Off;
};

struct TextDocumentIdentifier {
  whatwg_url::Url uri;
};

struct VersionedTextDocumentIdentifier {
  whatwg_url::Url uri;
  int64_t version = 0; ///< 64-bit: the extension sends Unix seconds
};

struct Position {
  uint32_t line = 0;
  uint32_t character = 0;
};

struct TextDocumentPositionParams {
  TextDocumentIdentifier text_document;
  Position position;
};

/// `textDocument/documentSymbol` and `corvane/textDocument/mergedDocumentSymbol`.
struct DocumentSymbolParams {
  TextDocumentIdentifier text_document;
};

/// `workspace/symbol`.
struct WorkspaceSymbolParams {
  std::string query;
};

/// `typeHierarchy/supertypes` and `typeHierarchy/subtypes`: of the item only `data` is
/// kept, as sent (none when the item has no such member).
struct TypeHierarchyItemParams {
  std::optional<json> data;
};

/// A start and an end position; an empty range is a place between two characters.
struct Range {
  Position start;
  Position end;
};

/// Replaces the text in `range` by `new_text`; an empty range inserts.
struct TextEdit {
  Range range;
  std::string new_text;
};

struct OptionalVersionedTextDocumentIdentifier {
  whatwg_url::Url uri;
  std::optional<int64_t> version; ///< written as null when absent
};

/// The edits of one document, applied as one change.
struct TextDocumentEdit {
  OptionalVersionedTextDocumentIdentifier text_document;
  std::vector<TextEdit> edits;
};

/// A change of several documents, written with `documentChanges` only.
struct WorkspaceEdit {
  std::vector<TextDocumentEdit> document_changes;
};

ReadResult<TraceValue> read_trace_value(const json &v);
ReadResult<InitializeParams> read_initialize_params(const json &v);
ReadResult<SetTraceParams> read_set_trace_params(const json &v);
ReadResult<TextDocumentIdentifier> read_text_document_identifier(const json &v);
ReadResult<VersionedTextDocumentIdentifier> read_versioned_text_document_identifier(const json &v);
ReadResult<Position> read_position(const json &v);
/// Also the reader of HoverParams, CompletionParams and TypeHierarchyPrepareParams: the
/// work-done and partial-result tokens and the completion `context` are skipped unread.
ReadResult<TextDocumentPositionParams> read_text_document_position_params(const json &v);
ReadResult<DocumentSymbolParams> read_document_symbol_params(const json &v);
ReadResult<WorkspaceSymbolParams> read_workspace_symbol_params(const json &v);
/// `item` must be an object ("struct TypeHierarchyItem"); its members are not checked.
ReadResult<TypeHierarchyItemParams> read_type_hierarchy_item_params(const json &v);

/// The published JSON forms, members in the protocol's order: {"line","character"},
/// {"start","end"}, {"range","newText"}, {"uri","version"} (version null when absent),
/// {"textDocument","edits"}, {"documentChanges"}.
json write(const Position &r);
json write(const Range &r);
json write(const TextEdit &r);
json write(const OptionalVersionedTextDocumentIdentifier &r);
json write(const TextDocumentEdit &r);
json write(const WorkspaceEdit &r);

/// `capabilities.general.positionEncodings` holds the exact text "utf-8".
bool offers_utf8_positions(const json &capabilities);
/// `capabilities.textDocument.documentSymbol.dynamicRegistration` is true.
bool dynamic_document_symbols(const json &capabilities);

} // namespace kestrine::server
