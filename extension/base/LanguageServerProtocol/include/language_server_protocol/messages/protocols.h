// Every message type of the language-server protocol, for a connection to register.
//
//   connection.RegisterProtocols(TLanguageServerProtocols());
//   // 27 types: initialize, initialized, shutdown, exit, $/cancelRequest, ... subtypes
#pragma once

#include "corvane/jsonrpc/protocols.h"

namespace language_server_protocol::messages {

class TLanguageServerProtocols final : public corvane::jsonrpc::TMessageProtocols {
public:
  /// Passes the 27 types to `register_proc` in this order: initialize, initialized,
  /// shutdown, exit, $/cancelRequest, documentSymbol, mergedDocumentSymbol,
  /// workspace/symbol, hover, definition, typeDefinition, base, derivedSymbols,
  /// implementation, containingDeclaration, didOpenProjectGroup, didCloseProjectGroup,
  /// didChangeActiveProject, didChangeProject, didOpen, didClose, didChange, update/check,
  /// update/download, prepareTypeHierarchy, supertypes, subtypes.
  void
  RegisterProtocols(const corvane::jsonrpc::TRegisterProtocolProc &register_proc) const override;
};

} // namespace language_server_protocol::messages
