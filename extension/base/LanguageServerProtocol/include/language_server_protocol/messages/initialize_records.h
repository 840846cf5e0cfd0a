// The records of the handshake: what `initialize` carries to the server and what comes
// back.
//
//   TInitializeParams p;   // rootPath and rootUri null, positionEncodings ["utf-8"]
//   p.InitializationOptions.EnvironmentVariables = {{"PATH", "C:\\x"}, {"BDS", "C:\\y"}};
//   -> {"clientInfo":null,"rootPath":null,"rootUri":null,
//       "capabilities":{"general":{"positionEncodings":["utf-8"]}},
//       "initializationOptions":{"toolchain":null,"delphiVersion":"","baseRegKey":"",
//                                "envVars":{"PATH":"C:\\x","BDS":"C:\\y"}}}
//
// The environment is one JSON object in the order of the pairs, as the process
// environment lists them; the logs never show its values.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "corvane/json/converters.h"
#include "language_server_protocol/document_records.h"
#include "language_server_protocol/enums.h"

namespace language_server_protocol::messages {

using corvane::json::serialization::TNameValue;

struct TClientInfo {
  std::string Name;    ///< "name"
  std::string Version; ///< "version"
};

struct TGeneralClientCapabilities {
  /// "positionEncodings": the extension's positions count UTF-8 bytes.
  std::vector<TPositionEncodingKind> PositionEncodings{std::string(kUtf8PositionEncoding)};
};

struct TClientCapabilities {
  TGeneralClientCapabilities General; ///< "general"
};

struct TToolchainOptions {
  std::string Kind;    ///< "kind": "delphi" or "fpc"
  std::string Version; ///< "version", such as "12"
  std::string Arch;    ///< "arch": "x86", "x64" or "arm64"
  std::string RegKey;  ///< "regKey": the IDE's base registry key
};

struct TInitializationOptions {
  std::optional<TToolchainOptions> Toolchain;   ///< "toolchain"
  std::string CompilerVersion;                  ///< "delphiVersion"; the server ignores it
  std::string BaseRegistryKey;                  ///< "baseRegKey"; the server ignores it
  std::vector<TNameValue> EnvironmentVariables; ///< "envVars": one object, name to value
};

struct TInitializeParams {
  std::optional<TClientInfo> ClientInfo;        ///< "clientInfo"
  std::optional<std::string> RootPath;          ///< "rootPath"; null
  std::optional<TDocumentUri> RootUri;          ///< "rootUri"; null
  TClientCapabilities Capabilities;             ///< "capabilities"
  TInitializationOptions InitializationOptions; ///< "initializationOptions"
};

struct TServerCapabilities {
  /// "textDocumentSync", a number; the only member the extension reads.
  TTextDocumentSyncKind TextDocumentSync = TTextDocumentSyncKind::None;
};

struct TInitializeResult {
  TServerCapabilities Capabilities; ///< "capabilities"
};

/// The error data of a failed `initialize`.
struct TInitializeError {
  bool Retry = false; ///< "retry"
};

RecordFields DescribeJson(TClientInfo *);
RecordFields DescribeJson(TGeneralClientCapabilities *);
RecordFields DescribeJson(TClientCapabilities *);
RecordFields DescribeJson(TToolchainOptions *);
RecordFields DescribeJson(TInitializationOptions *);
RecordFields DescribeJson(TInitializeParams *);
RecordFields DescribeJson(TServerCapabilities *);
RecordFields DescribeJson(TInitializeResult *);
RecordFields DescribeJson(TInitializeError *);

} // namespace language_server_protocol::messages
