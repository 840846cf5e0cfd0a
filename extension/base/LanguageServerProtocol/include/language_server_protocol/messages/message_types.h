// One message type per method the extension knows: its name, parameters and result.
//
//   connection.SendRequestAsync<TInitializeParams, TInitializeResult>(
//       MessageType<TInitializeRequestType>(), params, token);
//
// The extension sends initialize, initialized, shutdown, exit, $/cancelRequest, the
// workspace and text-document notifications and the two update requests; the others are
// registered for any caller of the connection. The server has no handler for
// "corvane/textDocument/base", "corvane/textDocument/derivedSymbols" and
// "corvane/workspace/didChangeProject" and answers such requests with -32601.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "corvane/jsonrpc/protocols.h"
#include "language_server_protocol/messages/initialize_records.h"
#include "language_server_protocol/messages/notification_params.h"
#include "language_server_protocol/messages/request_params.h"
#include "language_server_protocol/messages/update_records.h"
#include "language_server_protocol/symbol_records.h"

namespace language_server_protocol::messages {

using corvane::jsonrpc::MessageType;
using corvane::jsonrpc::TNotificationType;
using corvane::jsonrpc::TRequestType;
using corvane::jsonrpc::TVoid;

// One message type: `name` answers `method`, with the parameters and result of `base`.
#define LSP_MESSAGE_TYPE(name, method, ...)                                                        \
  struct name final : __VA_ARGS__ {                                                                \
    std::string_view Method() const override { return method; }                                    \
  };

// Declares one final struct per wire method; its base fixes the parameter type and, for requests,
// the result and optional error data, with `TVoid` where there is nothing to carry. The macro is
// variadic because the preprocessor splits at commas inside angle brackets: the base of
// `TInitializeRequestType` arrives as three arguments, which `__VA_ARGS__` joins again. The
// expansion ends with its own semicolon, so the uses carry none. Declaring a type here does not
// register it: `TLanguageServerProtocols` passes the types on, in this same order. Hover's result
// is optional, so an answer without a hover is representable.
LSP_MESSAGE_TYPE(TInitializeRequestType, "initialize",
                 TRequestType<TInitializeParams, TInitializeResult, TInitializeError>)
LSP_MESSAGE_TYPE(TInitializedNotificationType, "initialized", TNotificationType<TVoid>)
LSP_MESSAGE_TYPE(TShutdownRequestType, "shutdown", TRequestType<TVoid, TVoid>)
LSP_MESSAGE_TYPE(TExitNotificationType, "exit", TNotificationType<TVoid>)
LSP_MESSAGE_TYPE(TCancelRequestNotificationType, "$/cancelRequest",
                 TNotificationType<TCancelParams>)
LSP_MESSAGE_TYPE(TDocumentSymbolRequestType, "textDocument/documentSymbol",
                 TRequestType<TDocumentSymbolParams, std::vector<TSymbolInfo>>)
LSP_MESSAGE_TYPE(TMergedDocumentSymbolRequestType, "corvane/textDocument/mergedDocumentSymbol",
                 TRequestType<TDocumentSymbolParams, std::vector<TMergedDocumentSymbol>>)
LSP_MESSAGE_TYPE(TWorkspaceSymbolRequestType, "workspace/symbol",
                 TRequestType<TWorkspaceSymbolParams, std::vector<TSymbolInfo>>)
LSP_MESSAGE_TYPE(THoverRequestType, "textDocument/hover",
                 TRequestType<TTextDocumentPositionParams, std::optional<THover>>)
LSP_MESSAGE_TYPE(TDefinitionRequestType, "textDocument/definition",
                 TRequestType<TTextDocumentPositionParams, std::vector<TLocationLink>>)
LSP_MESSAGE_TYPE(TTypeDefinitionRequestType, "textDocument/typeDefinition",
                 TRequestType<TTextDocumentPositionParams, std::vector<TLocationLink>>)
LSP_MESSAGE_TYPE(TBaseSymbolsRequestType, "corvane/textDocument/base",
                 TRequestType<TTextDocumentPositionParams, std::vector<TLocationLink>>)
LSP_MESSAGE_TYPE(TDerivedSymbolsRequestType, "corvane/textDocument/derivedSymbols",
                 TRequestType<TTextDocumentPositionParams, std::vector<TSymbolNode>>)
LSP_MESSAGE_TYPE(TImplementationsRequestType, "textDocument/implementation",
                 TRequestType<TTextDocumentPositionParams, std::vector<TLocationLink>>)
LSP_MESSAGE_TYPE(TContainingDeclarationRequestType, "corvane/textDocument/containingDeclaration",
                 TRequestType<TTextDocumentPositionParams, std::vector<TLocationLink>>)
LSP_MESSAGE_TYPE(TDidOpenProjectGroupNotification, "corvane/workspace/didOpenProjectGroup",
                 TNotificationType<TDidOpenProjectGroupParams>)
LSP_MESSAGE_TYPE(TDidCloseProjectGroupNotification, "corvane/workspace/didCloseProjectGroup",
                 TNotificationType<TDidCloseProjectGroupParams>)
LSP_MESSAGE_TYPE(TDidActivateProjectNotification, "corvane/workspace/didChangeActiveProject",
                 TNotificationType<TDidActivateProjectParams>)
LSP_MESSAGE_TYPE(TDidChangeProjectNotification, "corvane/workspace/didChangeProject",
                 TNotificationType<TDidChangeProjectParams>)
LSP_MESSAGE_TYPE(TDidOpenTextDocumentNotificationType, "textDocument/didOpen",
                 TNotificationType<TDidOpenTextDocumentParams>)
LSP_MESSAGE_TYPE(TDidCloseTextDocumentNotificationType, "textDocument/didClose",
                 TNotificationType<TDidCloseTextDocumentParams>)
LSP_MESSAGE_TYPE(TDidChangeTextDocumentNotificationType, "textDocument/didChange",
                 TNotificationType<TDidChangeTextDocumentParams>)
LSP_MESSAGE_TYPE(TUpdateCheckRequest, "corvane/update/check",
                 TRequestType<TUpdateCheckRequestParams, TUpdateCheckResponse>)
LSP_MESSAGE_TYPE(TUpdateDownloadRequest, "corvane/update/download",
                 TRequestType<TUpdateDownloadParams, TUpdateDownloadResponse>)
LSP_MESSAGE_TYPE(TTypeHierarchyPrepareRequestType, "textDocument/prepareTypeHierarchy",
                 TRequestType<TTextDocumentPositionParams, std::vector<TTypeHierarchyItem>>)
LSP_MESSAGE_TYPE(TTypeHierarchySupertypesRequestType, "typeHierarchy/supertypes",
                 TRequestType<TTypeHierarchySupertypesParams, std::vector<TTypeHierarchyItem>>)
LSP_MESSAGE_TYPE(TTypeHierarchySubtypesRequestType, "typeHierarchy/subtypes",
                 TRequestType<TTypeHierarchySubtypesParams, std::vector<TTypeHierarchyItem>>)

#undef LSP_MESSAGE_TYPE

} // namespace language_server_protocol::messages
