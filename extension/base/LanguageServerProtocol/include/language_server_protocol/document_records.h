// The document records of the protocol as the extension holds them: positions, ranges,
// locations, document identifiers and items, edits and content changes.
//
//   TPosition::Create(1, 0)                      -> {"line":0,"character":0}
//   TVersionedTextDocumentIdentifier::Create(uri, 1767225600)
//                                                -> {"uri":"file:\/\/\/...","version":1767225600}
//   TTextDocumentContentChangeEvent{.Text = all} -> {"range":null,"rangeLength":null,"text":...}
//
// Lines are 1-based here and 0-based on the wire; characters are 0-based UTF-8 byte
// offsets in the line both here and on the wire (the encoding the handshake announces).
// Members are written in declaration order under the names shown beside them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "corvane/json/type_info.h"

namespace language_server_protocol {

using corvane::json::serialization::RecordFields;

/// A `file:` URI of a document, project or project group (`FilePathToUri`).
using TDocumentUri = std::string;
/// A position-encoding name; the extension announces "utf-8".
using TPositionEncodingKind = std::string;
/// The kind of a markup text ("markdown", "plaintext").
using TMarkupKind = std::string;

/// The one position encoding the extension speaks: characters are UTF-8 bytes.
inline constexpr std::string_view kUtf8PositionEncoding = "utf-8";

struct TPosition {
  int32_t Line = 0;      ///< 1-based; "line" = Line - 1
  int32_t Character = 0; ///< 0-based UTF-8 byte offset in the line; "character"

  static TPosition Create(int32_t line, int32_t character) { return {line, character}; }
  friend bool operator==(const TPosition &, const TPosition &) = default;
};

struct TRange {
  TPosition Start; ///< "start"
  TPosition End;   ///< "end"

  static TRange Create(int32_t start_line, int32_t start_character, int32_t end_line,
                       int32_t end_character) {
    return {{start_line, start_character}, {end_line, end_character}};
  }
  friend bool operator==(const TRange &, const TRange &) = default;
};

struct TLocation {
  TDocumentUri Uri; ///< "uri"
  TRange Range;     ///< "range"
};

struct TTextDocumentIdentifier {
  TDocumentUri Uri; ///< "uri"

  static TTextDocumentIdentifier Create(TDocumentUri uri) { return {std::move(uri)}; }
};

struct TVersionedTextDocumentIdentifier {
  TDocumentUri Uri;               ///< "uri"
  std::optional<int64_t> Version; ///< "version"; the buffer's time in Unix seconds, or null

  static TVersionedTextDocumentIdentifier Create(TDocumentUri uri, int64_t version) {
    return {std::move(uri), version};
  }
};

struct TTextDocumentItem {
  TDocumentUri Uri;       ///< "uri"
  std::string LanguageId; ///< "languageId"
  int64_t Version = 0;    ///< "version"; the buffer's time in Unix seconds
  std::string Text;       ///< "text", UTF-8
};

struct TTextEdit {
  TRange Range;        ///< "range"
  std::string NewText; ///< "newText", UTF-8
};

struct TTextDocumentEdit {
  TVersionedTextDocumentIdentifier TextDocument; ///< "textDocument"
  std::vector<TTextEdit> Edits;                  ///< "edits"
};

struct TWorkspaceEdit {
  std::vector<TTextDocumentEdit> DocumentChanges; ///< "documentChanges"
};

/// One change of a document; the extension sends the whole text without a range.
struct TTextDocumentContentChangeEvent {
  std::optional<TRange> Range;        ///< "range"; null for the whole text
  std::optional<int32_t> RangeLength; ///< "rangeLength"
  std::string Text;                   ///< "text", UTF-8
};

RecordFields DescribeJson(TPosition *);
RecordFields DescribeJson(TRange *);
RecordFields DescribeJson(TLocation *);
RecordFields DescribeJson(TTextDocumentIdentifier *);
RecordFields DescribeJson(TVersionedTextDocumentIdentifier *);
RecordFields DescribeJson(TTextDocumentItem *);
RecordFields DescribeJson(TTextEdit *);
RecordFields DescribeJson(TTextDocumentEdit *);
RecordFields DescribeJson(TWorkspaceEdit *);
RecordFields DescribeJson(TTextDocumentContentChangeEvent *);

} // namespace language_server_protocol
