// The params records of the eight `quillStone/...` editor requests and their readers.
//
//   read_document_structure_params(json::parse("[]")).error()
//     -> "invalid length 0, expected struct DocumentStructureParams with 1 element"
//   read_check_doc_params(json::parse(R"({"scope":{"documents":"x"}})")).error()
//     -> "data did not match any variant of untagged enum Scope"
//
// Positions in these requests count bytes of the line's UTF-8 text, whatever encoding
// the handshake chose.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "kestrine/server/lsp_records.h"
#include "kestrine/server/protocol/project_records.h"

namespace quillstone::server {

using kestrine::server::json;
using kestrine::server::ReadResult;
using kestrine::server::TextDocumentIdentifier;
using kestrine::server::TextDocumentPositionParams;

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

struct VersionedTextDocumentIdentifier {
  whatwg_url::Url uri;
  int32_t version = 0;
};

enum class DocCommentLineEnding : uint8_t { Lf, CrLf };

struct DocCommentFormat {
  uint64_t max_width = 0; ///< 0: no limit
  DocCommentLineEnding line_ending = DocCommentLineEnding::CrLf;
};

struct SaveDocumentationParams {
  VersionedTextDocumentIdentifier text_document;
  std::string element_id;
  std::string html;
  bool is_summary = false;
  DocCommentFormat format;
};

/// The projects or the documents a check or format covers.
using Scope = std::variant<std::vector<kestrine::server::protocol::ProjectIdentifier>, std::vector<TextDocumentIdentifier>>;

struct CheckDocParams {
  Scope scope;
};

struct FormatDocParams {
  Scope scope;
  DocCommentFormat format;
};

ReadResult<DocumentStructureParams> read_document_structure_params(const json& v);
ReadResult<DocCommentFoldingRangeParams> read_doc_comment_folding_range_params(const json& v);
ReadResult<ResolveElementParams> read_resolve_element_params(const json& v);
ReadResult<LoadDocumentationParams> read_load_documentation_params(const json& v);
ReadResult<SaveDocumentationParams> read_save_documentation_params(const json& v);
ReadResult<DocCommentFormat> read_doc_comment_format(const json& v);
ReadResult<Scope> read_scope(const json& v);
ReadResult<CheckDocParams> read_check_doc_params(const json& v);
ReadResult<FormatDocParams> read_format_doc_params(const json& v);

} // namespace quillstone::server
