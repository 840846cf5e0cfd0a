/*
 * Describes the JSON of the initialize exchange: the parameters the client sends, the capabilities
 * the server answers with, and the error data. TLanguageClient::Initialize sends TInitializeParams
 * and returns TInitializeResult. A member's JSON name is its field name with a small first letter,
 * unless JsonProperty gives another.
 */
#include "language_server_protocol/messages/initialize_records.h"

namespace language_server_protocol::messages {

using corvane::json::attributes::JsonConverter;
using corvane::json::attributes::JsonProperty;
using corvane::json::serialization::Field;
using corvane::json::serialization::TMapConverter;

RecordFields DescribeJson(TClientInfo *) {
  return {Field("Name", &TClientInfo::Name), Field("Version", &TClientInfo::Version)};
}

RecordFields DescribeJson(TGeneralClientCapabilities *) {
  return {Field("PositionEncodings", &TGeneralClientCapabilities::PositionEncodings)};
}

RecordFields DescribeJson(TClientCapabilities *) {
  return {Field("General", &TClientCapabilities::General)};
}

RecordFields DescribeJson(TToolchainOptions *) {
  return {Field("Kind", &TToolchainOptions::Kind), Field("Version", &TToolchainOptions::Version),
          Field("Arch", &TToolchainOptions::Arch), Field("RegKey", &TToolchainOptions::RegKey)};
}

RecordFields DescribeJson(TInitializationOptions *) {
  // Three members have wire names that differ from their field names: CompilerVersion, for
  // instance, travels as "delphiVersion". The members can be renamed freely, but the JsonProperty
  // strings are part of the agreement with the server. TMapConverter writes the environment
  // variables as one object keyed by name, and that form has no reader.
  return {Field("Toolchain", &TInitializationOptions::Toolchain),
          Field("CompilerVersion", &TInitializationOptions::CompilerVersion,
                JsonProperty("delphiVersion")),
          Field("BaseRegistryKey", &TInitializationOptions::BaseRegistryKey,
                JsonProperty("baseRegKey")),
          Field("EnvironmentVariables", &TInitializationOptions::EnvironmentVariables,
                JsonProperty("envVars"), JsonConverter<TMapConverter>())};
}

RecordFields DescribeJson(TInitializeParams *) {
  // No JsonProperty is used here, so renaming a field string changes the wire: "RootUri" becomes
  // "rootUri".
  return {Field("ClientInfo", &TInitializeParams::ClientInfo),
          Field("RootPath", &TInitializeParams::RootPath),
          Field("RootUri", &TInitializeParams::RootUri),
          Field("Capabilities", &TInitializeParams::Capabilities),
          Field("InitializationOptions", &TInitializeParams::InitializationOptions)};
}

RecordFields DescribeJson(TServerCapabilities *) {
  return {Field("TextDocumentSync", &TServerCapabilities::TextDocumentSync)};
}

RecordFields DescribeJson(TInitializeResult *) {
  return {Field("Capabilities", &TInitializeResult::Capabilities)};
}

RecordFields DescribeJson(TInitializeError *) { return {Field("Retry", &TInitializeError::Retry)}; }

} // namespace language_server_protocol::messages
