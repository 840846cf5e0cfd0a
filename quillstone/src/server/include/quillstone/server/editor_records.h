// The params records of the eight `quillStone/...` editor requests and their readers,
// and the editor service's own answer records with their writers.
//
//   read_document_structure_params(json::parse("[]")).error()
//     -> "invalid length 0, expected struct DocumentStructureParams with 1 element"
//   read_check_doc_params(json::parse(R"({"scope":{"documents":"x"}})")).error()
//     -> "data did not match any variant of untagged enum Scope"
//   write(EnclosingElementResponse{std::nullopt, {{7, 0}, {8, 0}}})
//     -> {"element":null,"range":{"start":{"line":7,"character":0},"end":{"line":8,"character":0}}}
//
// Positions in these requests count bytes of the line's UTF-8 text, whatever encoding
// the handshake chose.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kestrine/server/convert.h"
#include "kestrine/server/lsp_records.h"
#include "kestrine/server/protocol/project_records.h"

namespace quillstone::server {

using kestrine::server::json;
using kestrine::server::ReadResult;
using kestrine::server::TextDocumentIdentifier;
using kestrine::server::TextDocumentPositionParams;
using kestrine::server::VersionedTextDocumentIdentifier;

struct DocumentStructureParams {
  TextDocumentIdentifier text_document;
};

struct DocCommentFoldingRangeParams {
  TextDocumentIdentifier text_document;
};

struct ResolveElementParams {
  TextDocumentIdentifier text_document; ///< a "version" inside is ignored
  std::string element_id;
};

enum class DocEditorLayout : uint8_t { Compact, Normal };

struct DocEditorMode {
  enum class Kind : uint8_t { Preview, Design } kind = Kind::Preview;
  bool content_editable = false; ///< Design only
};

struct LoadDocumentationParams {
  TextDocumentIdentifier text_document;
  std::string element_id;
  DocEditorLayout layout = DocEditorLayout::Normal;
  std::string output_path;
  DocEditorMode mode;
};

enum class DocCommentLineEnding : uint8_t { Lf, CrLf };

struct DocCommentFormat {
  uint64_t max_width = 0;                          ///< 0: no limit
  std::optional<DocCommentLineEnding> line_ending; ///< none: as the document's lines end
};

struct SaveDocumentationParams {
  VersionedTextDocumentIdentifier text_document;
  std::string element_id;
  std::string html;
  bool is_summary = false;
  DocCommentFormat format;
};

/// The projects or the documents a check or format covers.
using Scope = std::variant<std::vector<kestrine::server::protocol::ProjectIdentifier>,
                           std::vector<TextDocumentIdentifier>>;

struct CheckDocParams {
  Scope scope;
};

struct FormatDocParams {
  Scope scope;
  DocCommentFormat format;
};

// ---- Answers. Members are written in declaration order; see each writer. ----

using kestrine::server::Range;
using kestrine::server::convert::SymbolLocation;

/// One node of a file's structure tree (`quillStone/structure`).
struct StructureNode {
  std::string name;
  int32_t kind = 0;       ///< protocol SymbolKind number (3 for a unit-part marker)
  uint8_t visibility = 4; ///< 0 StrictPrivate .. 5 Published
  std::optional<std::string> detail;
  SymbolLocation location;
  std::optional<std::string> element_id;
  std::optional<std::string> cref;
  bool is_overload = false;
  std::optional<std::vector<int32_t>> tags; ///< never set by the structure request
  std::vector<StructureNode> children;
};

struct ElementInfo {
  std::string element_id;
  SymbolLocation location;
};

/// The answer of `quillStone/enclosingElement`: the element, when there is one, and the
/// whole line of the request.
struct EnclosingElementResponse {
  std::optional<ElementInfo> element;
  Range range;
};

/// A diagnostic with the members the documentation check fills.
struct DocDiagnostic {
  Range range;
  std::string message;
};

/// The documentation diagnostics of one document (`quillStone/check`).
struct DocumentDiagnostic {
  TextDocumentIdentifier text_document;
  std::vector<DocDiagnostic> diagnostics;
};

/// name, kind, visibility, detail (when present), location, elementId, cref (when
/// present), isOverload, tags (when present, `[]` too), children (when not empty).
json write(const StructureNode &node);
json write(const std::vector<StructureNode> &nodes);
/// elementId, location.
json write(const ElementInfo &info);
/// element (null when absent), range.
json write(const EnclosingElementResponse &response);
/// textDocument, diagnostics (`[]` when empty); each diagnostic range, message.
json write(const DocumentDiagnostic &document);
json write(const std::vector<DocumentDiagnostic> &documents);

ReadResult<DocumentStructureParams> read_document_structure_params(const json &v);
ReadResult<DocCommentFoldingRangeParams> read_doc_comment_folding_range_params(const json &v);
ReadResult<ResolveElementParams> read_resolve_element_params(const json &v);
ReadResult<LoadDocumentationParams> read_load_documentation_params(const json &v);
ReadResult<SaveDocumentationParams> read_save_documentation_params(const json &v);
ReadResult<DocCommentFormat> read_doc_comment_format(const json &v);
ReadResult<Scope> read_scope(const json &v);
ReadResult<CheckDocParams> read_check_doc_params(const json &v);
ReadResult<FormatDocParams> read_format_doc_params(const json &v);

} // namespace quillstone::server
