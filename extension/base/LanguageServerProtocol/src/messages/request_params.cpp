/*
 * Describes the parameters of the symbol, position and type-hierarchy requests.
 */
#include "language_server_protocol/messages/request_params.h"

namespace language_server_protocol::messages {

using corvane::json::serialization::Field;

RecordFields DescribeJson(TDocumentSymbolParams *) {
  return {Field("TextDocument", &TDocumentSymbolParams::TextDocument)};
}

RecordFields DescribeJson(TWorkspaceSymbolParams *) {
  return {Field("Query", &TWorkspaceSymbolParams::Query)};
}

RecordFields DescribeJson(TTextDocumentPositionParams *) {
  return {Field("TextDocument", &TTextDocumentPositionParams::TextDocument),
          Field("Position", &TTextDocumentPositionParams::Position)};
}

RecordFields DescribeJson(TTypeHierarchySupertypesParams *) {
  // In the protocol this is an item from an earlier prepare answer, sent back to ask for its
  // supertypes.
  return {Field("Item", &TTypeHierarchySupertypesParams::Item)};
}

RecordFields DescribeJson(TTypeHierarchySubtypesParams *) {
  return {Field("Item", &TTypeHierarchySubtypesParams::Item)};
}

} // namespace language_server_protocol::messages
