// The standard LSP records that the server core reads: the `initialize` params, trace
// settings, text document identifiers and positions.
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

#include "kestrine/server/json_read.h"
#include "whatwg_url/url.h"

namespace kestrine::server {

using json_read::json;
using json_read::ReadResult;

enum class TraceValue : uint8_t { Off, Messages, Verbose };
/// "off", "messages", "verbose".
std::string_view trace_text(TraceValue value);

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

struct Position {
  uint32_t line = 0;
  uint32_t character = 0;
};

struct TextDocumentPositionParams {
  TextDocumentIdentifier text_document;
  Position position;
};

ReadResult<TraceValue> read_trace_value(const json& v);
ReadResult<InitializeParams> read_initialize_params(const json& v);
ReadResult<SetTraceParams> read_set_trace_params(const json& v);
ReadResult<TextDocumentIdentifier> read_text_document_identifier(const json& v);
ReadResult<Position> read_position(const json& v);
ReadResult<TextDocumentPositionParams> read_text_document_position_params(const json& v);

/// `capabilities.general.positionEncodings` holds the exact text "utf-8".
bool offers_utf8_positions(const json& capabilities);
/// `capabilities.textDocument.documentSymbol.dynamicRegistration` is true.
bool dynamic_document_symbols(const json& capabilities);

} // namespace kestrine::server
