/*
 * Describes how the protocol's parameter and result records map to JSON, and lists the requests
 * that the product adds. Each DescribeJson overload pairs a JSON field name with a member pointer,
 * and the serializer works from those pairs. Scopes are the exception: the check and format
 * parameters attach TScopeConverter, which writes the object by hand. RegisterProtocols then hands
 * every request type in its list to the caller's register_proc. A new record needs its own
 * overload here, and a new request needs an entry in that list.
 */
#include "quillstone/protocol.h"

#include "corvane/json/attributes.h"

namespace quillstone::protocol {

using corvane::json::attributes::JsonConverter;
using corvane::json::serialization::Field;
using corvane::json::serialization::TJsonWriter;
using corvane::json::serialization::Value;

namespace {

template <class Identifier>
void WriteUris(TJsonWriter &writer, std::string_view name, const std::vector<Identifier> &ids) {
  writer.WritePropertyName(name);
  writer.WriteStartArray();
  for (const Identifier &id : ids) {
    writer.WriteStartObject();
    writer.WritePropertyName("uri");
    writer.WriteString(id.Uri);
    writer.WriteEndObject();
  }
  writer.WriteEndArray();
}

} // namespace

// Writes one kind of target at most, and projects win: a scope with one project and two documents
// yields only the projects array. An empty scope becomes {}, not null and not an empty array. The
// property names are lower case here because the converter writes them itself, apart from the
// Field names below.
void TScopeConverter::WriteJson(TJsonWriter &writer, const Value &value) const {
  const auto &scope = value.As<TScope>();
  writer.WriteStartObject();
  if (!scope.Projects.empty())
    WriteUris(writer, "projects", scope.Projects);
  else if (!scope.Documents.empty())
    WriteUris(writer, "documents", scope.Documents);
  writer.WriteEndObject();
}

// The pointer only selects the overload by type and is not read, so a null pointer of the right
// type will do. The same holds for the overloads below.
RecordFields DescribeJson(TDocumentStructureParams *) {
  return {Field("TextDocument", &TDocumentStructureParams::TextDocument)};
}

RecordFields DescribeJson(TDocCommentFoldingRangeParams *) {
  return {Field("TextDocument", &TDocCommentFoldingRangeParams::TextDocument)};
}

RecordFields DescribeJson(TResolveElementParams *) {
  return {Field("TextDocument", &TResolveElementParams::TextDocument),
          Field("ElementId", &TResolveElementParams::ElementId)};
}

// Name and member are tied by hand in each pair. Renaming a member leaves the JSON name as it was,
// and a member without a Field entry is not described to the serializer.
RecordFields DescribeJson(TLoadDocumentationParams *) {
  return {Field("TextDocument", &TLoadDocumentationParams::TextDocument),
          Field("ElementId", &TLoadDocumentationParams::ElementId),
          Field("Mode", &TLoadDocumentationParams::Mode),
          Field("Layout", &TLoadDocumentationParams::Layout),
          Field("ContentEditable", &TLoadDocumentationParams::ContentEditable),
          Field("OutputPath", &TLoadDocumentationParams::OutputPath)};
}

RecordFields DescribeJson(TDocCommentFormat *) {
  return {Field("MaxWidth", &TDocCommentFormat::MaxWidth)};
}

RecordFields DescribeJson(TSaveDocumentationParams *) {
  return {Field("TextDocument", &TSaveDocumentationParams::TextDocument),
          Field("ElementId", &TSaveDocumentationParams::ElementId),
          Field("Html", &TSaveDocumentationParams::Html),
          Field("IsSummary", &TSaveDocumentationParams::IsSummary),
          Field("Format", &TSaveDocumentationParams::Format)};
}

// Lists both arrays, unlike TScopeConverter, which writes one at most. The Scope fields below name
// the converter explicitly to get that form.
RecordFields DescribeJson(TScope *) {
  return {Field("Projects", &TScope::Projects), Field("Documents", &TScope::Documents)};
}

RecordFields DescribeJson(TCheckDocParams *) {
  return {Field("Scope", &TCheckDocParams::Scope, JsonConverter<TScopeConverter>())};
}

// Scope needs the same converter as in TCheckDocParams, or the two requests would write the same
// scope differently.
RecordFields DescribeJson(TFormatDocParams *) {
  return {Field("Scope", &TFormatDocParams::Scope, JsonConverter<TScopeConverter>()),
          Field("Format", &TFormatDocParams::Format)};
}

RecordFields DescribeJson(TDocumentStructureNode *) {
  return {Field("Name", &TDocumentStructureNode::Name),
          Field("Kind", &TDocumentStructureNode::Kind),
          Field("Visibility", &TDocumentStructureNode::Visibility),
          Field("Detail", &TDocumentStructureNode::Detail),
          Field("Location", &TDocumentStructureNode::Location),
          Field("ElementId", &TDocumentStructureNode::ElementId),
          Field("Cref", &TDocumentStructureNode::Cref),
          Field("IsOverload", &TDocumentStructureNode::IsOverload),
          Field("Children", &TDocumentStructureNode::Children)};
}

RecordFields DescribeJson(TElementInfo *) {
  return {Field("ElementId", &TElementInfo::ElementId), Field("Location", &TElementInfo::Location)};
}

RecordFields DescribeJson(TEnclosingElementResponse *) {
  return {Field("Element", &TEnclosingElementResponse::Element),
          Field("Range", &TEnclosingElementResponse::Range)};
}

RecordFields DescribeJson(TDocumentDiagnostics *) {
  return {Field("TextDocument", &TDocumentDiagnostics::TextDocument),
          Field("Diagnostics", &TDocumentDiagnostics::Diagnostics)};
}

void TProductProtocols::RegisterProtocols(
    const corvane::jsonrpc::TRegisterProtocolProc &register_proc) const {
  using corvane::jsonrpc::MessageType;
  // Eight request types are passed on one by one, in this order.
  for (corvane::jsonrpc::TRequestOrNotificationClass type : {
           MessageType<TDocumentStructureRequest>(),
           MessageType<TEnclosingElementRequest>(),
           MessageType<TLoadDocumentationRequest>(),
           MessageType<TSaveDocumentationRequest>(),
           MessageType<TDocCommentFoldingRangeRequest>(),
           MessageType<TCheckDocRequest>(),
           MessageType<TFormatDocRequest>(),
           MessageType<TResolveElementRequest>(),
       })
    register_proc(type);
}

} // namespace quillstone::protocol
