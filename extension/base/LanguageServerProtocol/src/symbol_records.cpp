/*
 * Maps the diagnostic, hover, location, symbol and type hierarchy records to JSON by listing, for
 * each, the members that take part and their names. Each DescribeJson overload is chosen by the
 * type of its pointer parameter, which is left unnamed because nothing is read through it. The
 * result pairs names with member pointers, so the functions keep no state and need no order of
 * calls. A member added to one of these records stays out of the list until it gets a Field here.
 */
#include "language_server_protocol/symbol_records.h"

namespace language_server_protocol {

using corvane::json::attributes::JsonProperty;
using corvane::json::serialization::Field;

RecordFields DescribeJson(TDiagnosticRelatedInformation *) {
  return {Field("Location", &TDiagnosticRelatedInformation::Location),
          Field("Message", &TDiagnosticRelatedInformation::Message)};
}

RecordFields DescribeJson(TDiagnostic *) {
  return {Field("Range", &TDiagnostic::Range),
          Field("Severity", &TDiagnostic::Severity),
          Field("Code", &TDiagnostic::Code),
          Field("Source", &TDiagnostic::Source),
          Field("Message", &TDiagnostic::Message),
          Field("RelatedInformation", &TDiagnostic::RelatedInformation)};
}

RecordFields DescribeJson(TMarkupContent *) {
  return {Field("Kind", &TMarkupContent::Kind), Field("Value", &TMarkupContent::Value)};
}

RecordFields DescribeJson(THover *) {
  // The protocol spells this key "contents" while the member is singular, so the JSON name is
  // given explicitly. Without it the key would follow "Content" and the hover text would miss its
  // member.
  return {Field("Content", &THover::Content, JsonProperty("contents")),
          Field("Range", &THover::Range)};
}

RecordFields DescribeJson(TLocationLink *) {
  return {Field("OriginSelectionRange", &TLocationLink::OriginSelectionRange),
          Field("TargetUri", &TLocationLink::TargetUri),
          Field("TargetRange", &TLocationLink::TargetRange),
          Field("TargetSelectionRange", &TLocationLink::TargetSelectionRange)};
}

RecordFields DescribeJson(TSymbolLocation *) {
  return {Field("Uri", &TSymbolLocation::Uri), Field("Range", &TSymbolLocation::Range),
          Field("SelectionRange", &TSymbolLocation::SelectionRange)};
}

// The place of the symbol sits under the single Location key, whereas TMergedDocumentSymbol and
// TTypeHierarchyItem list Uri, Range and SelectionRange side by side.
RecordFields DescribeJson(TSymbolInfo *) {
  return {Field("Name", &TSymbolInfo::Name),
          Field("Detail", &TSymbolInfo::Detail),
          Field("Kind", &TSymbolInfo::Kind),
          Field("Visibility", &TSymbolInfo::Visibility),
          Field("Tags", &TSymbolInfo::Tags),
          Field("Location", &TSymbolInfo::Location),
          Field("Documentation", &TSymbolInfo::Documentation),
          Field("ContainerName", &TSymbolInfo::ContainerName)};
}

RecordFields DescribeJson(TMergedDocumentSymbol *) {
  return {Field("Name", &TMergedDocumentSymbol::Name),
          Field("Detail", &TMergedDocumentSymbol::Detail),
          Field("Kind", &TMergedDocumentSymbol::Kind),
          Field("Tags", &TMergedDocumentSymbol::Tags),
          Field("Uri", &TMergedDocumentSymbol::Uri),
          Field("Range", &TMergedDocumentSymbol::Range),
          Field("SelectionRange", &TMergedDocumentSymbol::SelectionRange),
          Field("Children", &TMergedDocumentSymbol::Children)};
}

// The symbol stays whole under its own key with the children beside it, unlike
// TMergedDocumentSymbol, where Children lies among the symbol's own fields.
RecordFields DescribeJson(TSymbolNode *) {
  return {Field("Symbol", &TSymbolNode::Symbol), Field("ChildNodes", &TSymbolNode::ChildNodes)};
}

// Data has to stay in the list: in the protocol the item is sent back with later supertypes and
// subtypes requests, and the server expects its Data returned with it.
RecordFields DescribeJson(TTypeHierarchyItem *) {
  return {Field("Name", &TTypeHierarchyItem::Name),
          Field("Kind", &TTypeHierarchyItem::Kind),
          Field("Tags", &TTypeHierarchyItem::Tags),
          Field("Detail", &TTypeHierarchyItem::Detail),
          Field("Uri", &TTypeHierarchyItem::Uri),
          Field("Range", &TTypeHierarchyItem::Range),
          Field("SelectionRange", &TTypeHierarchyItem::SelectionRange),
          Field("Data", &TTypeHierarchyItem::Data)};
}

} // namespace language_server_protocol
