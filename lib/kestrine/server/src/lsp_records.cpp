/*
 * Reads the params of the standard protocol messages and writes the basic records that answers are
 * built from. Each reader names its record and lists its fields, then leaves the checking to the
 * shared JSON helpers; nested records are read by passing one reader as the field reader of
 * another. Two functions at the end query the client's raw capabilities, which are kept as JSON,
 * and treat anything absent or of the wrong type as not offered.
 */
#include "kestrine/server/lsp_records.h"

#include <array>

namespace kestrine::server {

using namespace json_read;

namespace {
constexpr std::array<std::string_view, 3> kTraceNames{"off", "messages", "verbose"};

// Returns a pointer into v, so it is valid only while v lives and is not changed. A null result
// covers both a missing member and a value that is not an object, which lets lookups be chained
// one level at a time.
const json *member(const json &v, std::string_view name) {
  if (!v.is_object())
    return nullptr;
  auto it = v.find(name);
  return it == v.end() ? nullptr : &*it;
}
} // namespace

ReadResult<TraceValue> read_trace_value(const json &v) {
  // The expected text repeats kTraceNames by hand, so a new name has to be added in both places.
  return enumerator<TraceValue>(v, kTraceNames, "one of `off`, `messages`, `verbose`");
}

// Unlisted members are ignored. processId, clientInfo, trace and initializationOptions may be
// absent or null, but capabilities must be present and an object.
ReadResult<InitializeParams> read_initialize_params(const json &v) {
  auto client_info = [](const json &j) {
    return read_record(j, "ClientInfo", ClientInfo{}, [](ClientInfo &r) {
      return std::vector<Field>{field("name", Presence::Required, r.name, text),
                                field("version", Presence::Optional, r.version, text)};
    });
  };
  // Keeps the whole object unparsed, so later questions about a capability can look into it
  // without a typed record for each one.
  auto capabilities = [](const json &j) -> ReadResult<json> {
    if (!j.is_object())
      return std::unexpected(invalid_type(j, "struct ClientCapabilities"));
    return j;
  };
  auto any = [](const json &j) -> ReadResult<json> { return j; };
  // The fields write into the members of r, so the list has to be built for the very record that
  // is being filled and must not outlive it.
  auto make_fields = [&](InitializeParams &r) {
    return std::vector<Field>{
        field("processId", Presence::Optional, r.process_id, u32),
        field("clientInfo", Presence::Optional, r.client_info, client_info),
        field("capabilities", Presence::Required, r.capabilities, capabilities),
        field("trace", Presence::Optional, r.trace, read_trace_value),
        field("initializationOptions", Presence::Optional, r.initialization_options, any)};
  };
  // ObjectOnly turns away the positional form: an array here fails as a type error even if its
  // elements would fit.
  return read_record(v, "InitializeParams", InitializeParams{}, make_fields, Forms::ObjectOnly);
}

ReadResult<SetTraceParams> read_set_trace_params(const json &v) {
  return read_record(v, "SetTraceParams", SetTraceParams{}, [](SetTraceParams &r) {
    return std::vector<Field>{field("value", Presence::Required, r.value, read_trace_value)};
  });
}

ReadResult<TextDocumentIdentifier> read_text_document_identifier(const json &v) {
  // The record is given a placeholder URL to start with; since uri is Required, a successful read
  // has overwritten it.
  return read_record(v, "TextDocumentIdentifier", TextDocumentIdentifier{placeholder_url()},
                     [](TextDocumentIdentifier &r) {
                       return std::vector<Field>{field("uri", Presence::Required, r.uri, url)};
                     });
}

ReadResult<VersionedTextDocumentIdentifier> read_versioned_text_document_identifier(const json &v) {
  return read_record(
      v, "VersionedTextDocumentIdentifier", VersionedTextDocumentIdentifier{placeholder_url(), 0},
      [](VersionedTextDocumentIdentifier &r) {
        // The version is read as a signed 64-bit integer, so negative numbers are accepted while
        // null and fractions are not.
        return std::vector<Field>{field("uri", Presence::Required, r.uri, url),
                                  field("version", Presence::Required, r.version, i64)};
      });
}

// Both members are u32: a negative line or a value such as 2.0 is an error and is not rounded or
// clamped.
ReadResult<Position> read_position(const json &v) {
  return read_record(v, "Position", Position{}, [](Position &r) {
    return std::vector<Field>{field("line", Presence::Required, r.line, u32),
                              field("character", Presence::Required, r.character, u32)};
  });
}

ReadResult<TextDocumentPositionParams> read_text_document_position_params(const json &v) {
  return read_record(
      v, "TextDocumentPositionParams", TextDocumentPositionParams{{placeholder_url()}, {}},
      [](TextDocumentPositionParams &r) {
        // An error inside textDocument or position comes back as the error of the whole read,
        // since each nested reader returns its own message.
        return std::vector<Field>{field("textDocument", Presence::Required, r.text_document,
                                        read_text_document_identifier),
                                  field("position", Presence::Required, r.position, read_position)};
      });
}

// Positions and ranges are the most numerous objects of the standard requests' answers
// (four positions and two ranges per document symbol): their members are appended in
// order into storage reserved once.
json write(const Position &r) {
  json::object_t out;
  out.reserve(2);
  // emplace_back does not look for an existing key, so each name may be appended just once; a
  // second one would put a duplicate member in the output.
  out.emplace_back("line", r.line);
  out.emplace_back("character", r.character);
  return json(std::move(out));
}

json write(const Range &r) {
  json::object_t out;
  out.reserve(2);
  out.emplace_back("start", write(r.start));
  out.emplace_back("end", write(r.end));
  return json(std::move(out));
}

json write(const TextEdit &r) {
  json out = json::object();
  out["range"] = write(r.range);
  out["newText"] = r.new_text;
  return out;
}

json write(const OptionalVersionedTextDocumentIdentifier &r) {
  json out = json::object();
  out["uri"] = r.uri.href();
  // A missing version is written as an explicit null and not left out, because the protocol
  // requires this member and uses null for a document whose version is not known.
  out["version"] = r.version ? json(*r.version) : json(nullptr);
  return out;
}

json write(const TextDocumentEdit &r) {
  json out = json::object();
  out["textDocument"] = write(r.text_document);
  // Created before the loop so that a document without edits still has an "edits" array.
  out["edits"] = json::array();
  for (const auto &e : r.edits)
    out["edits"].push_back(write(e));
  return out;
}

json write(const WorkspaceEdit &r) {
  json out = json::object();
  // The same holds here: an edit without changes is written as {"documentChanges": []}.
  out["documentChanges"] = json::array();
  for (const auto &c : r.document_changes)
    out["documentChanges"].push_back(write(c));
  return out;
}

ReadResult<DocumentSymbolParams> read_document_symbol_params(const json &v) {
  return read_record(v, "DocumentSymbolParams", DocumentSymbolParams{{placeholder_url()}},
                     [](DocumentSymbolParams &r) {
                       return std::vector<Field>{field("textDocument", Presence::Required,
                                                       r.text_document,
                                                       read_text_document_identifier)};
                     });
}

ReadResult<WorkspaceSymbolParams> read_workspace_symbol_params(const json &v) {
  return read_record(v, "WorkspaceSymbolParams", WorkspaceSymbolParams{},
                     [](WorkspaceSymbolParams &r) {
                       return std::vector<Field>{field("query", Presence::Required, r.query, text)};
                     });
}

// Keeps just the "data" member of the item. The rest of the item is neither checked nor stored, so
// a client that sends back a changed name or range causes no error.
ReadResult<TypeHierarchyItemParams> read_type_hierarchy_item_params(const json &v) {
  TypeHierarchyItemParams r;
  auto item = [&r](const json &j) -> ReadResult<bool> {
    if (!j.is_object())
      return std::unexpected(invalid_type(j, "struct TypeHierarchyItem"));
    // An item without "data" is still accepted and leaves r.data at its initial value; when
    // present, it is copied without a check of its type.
    if (auto it = j.find("data"); it != j.end())
      r.data = *it;
    return true;
  };
  // The field helper needs a target for the reader's result. The useful value goes into r through
  // the lambda's capture, and this flag merely receives the returned true.
  bool seen = false;
  std::vector<Field> fields{field("item", Presence::Required, seen, item)};
  if (auto err = read_struct(v, "TypeHierarchyItemParams", fields))
    return std::unexpected(std::move(*err));
  return r;
}

// The comparison is exact: ["utf-16", "utf-8"] gives true, while "UTF-8" does not match. Entries
// that are not strings are skipped.
bool offers_utf8_positions(const json &capabilities) {
  const json *general = member(capabilities, "general");
  const json *encodings = general ? member(*general, "positionEncodings") : nullptr;
  if (!encodings || !encodings->is_array())
    return false;
  for (const auto &e : *encodings)
    if (e.is_string() && e.get_ref<const std::string &>() == "utf-8")
      return true;
  return false;
}

bool dynamic_document_symbols(const json &capabilities) {
  const json *text_document = member(capabilities, "textDocument");
  const json *symbols = text_document ? member(*text_document, "documentSymbol") : nullptr;
  const json *dynamic = symbols ? member(*symbols, "dynamicRegistration") : nullptr;
  // The type is tested before the value is read, because get<bool> throws on other types; a string
  // "true" therefore counts as false.
  return dynamic && dynamic->is_boolean() && dynamic->get<bool>();
}

} // namespace kestrine::server
