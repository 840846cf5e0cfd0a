/*
 * Maps positions, ranges, documents and edits to their JSON members. The pointer parameter of each
 * DescribeJson only selects the overload by type and is not read. Records nest through their own
 * tables, so the line shift set up for TPosition reaches the ranges, locations and edits built on
 * it.
 */
#include "language_server_protocol/document_records.h"

#include "language_server_protocol/one_based_converter.h"

namespace language_server_protocol {

using corvane::json::attributes::JsonConverter;
using corvane::json::serialization::Field;

RecordFields DescribeJson(TPosition *) {
  // Only the line is shifted; the character is 0-based on both sides. TPosition{12, 3} is written
  // as {"line":11,"character":3}, so callers must not subtract 1 themselves.
  return {Field("Line", &TPosition::Line, JsonConverter<TOneBasedConverter>()),
          Field("Character", &TPosition::Character)};
}

RecordFields DescribeJson(TRange *) {
  return {Field("Start", &TRange::Start), Field("End", &TRange::End)};
}

RecordFields DescribeJson(TLocation *) {
  return {Field("Uri", &TLocation::Uri), Field("Range", &TLocation::Range)};
}

RecordFields DescribeJson(TTextDocumentIdentifier *) {
  return {Field("Uri", &TTextDocumentIdentifier::Uri)};
}

RecordFields DescribeJson(TVersionedTextDocumentIdentifier *) {
  return {Field("Uri", &TVersionedTextDocumentIdentifier::Uri),
          Field("Version", &TVersionedTextDocumentIdentifier::Version)};
}

RecordFields DescribeJson(TTextDocumentItem *) {
  return {Field("Uri", &TTextDocumentItem::Uri),
          Field("LanguageId", &TTextDocumentItem::LanguageId),
          Field("Version", &TTextDocumentItem::Version), Field("Text", &TTextDocumentItem::Text)};
}

RecordFields DescribeJson(TTextEdit *) {
  return {Field("Range", &TTextEdit::Range), Field("NewText", &TTextEdit::NewText)};
}

RecordFields DescribeJson(TTextDocumentEdit *) {
  return {Field("TextDocument", &TTextDocumentEdit::TextDocument),
          Field("Edits", &TTextDocumentEdit::Edits)};
}

RecordFields DescribeJson(TWorkspaceEdit *) {
  return {Field("DocumentChanges", &TWorkspaceEdit::DocumentChanges)};
}

RecordFields DescribeJson(TTextDocumentContentChangeEvent *) {
  // In the protocol, a change without a range carries the whole new text, while one with a range
  // replaces just that part.
  return {Field("Range", &TTextDocumentContentChangeEvent::Range),
          Field("RangeLength", &TTextDocumentContentChangeEvent::RangeLength),
          Field("Text", &TTextDocumentContentChangeEvent::Text)};
}

} // namespace language_server_protocol
