/*
 * Hands the message types of the language server protocol and its extensions to a connection, one
 * call of register_proc for each. TLanguageClient does this in its constructor, before
 * StartListening can start the connection. A new message type has to be added to this list to be
 * registered.
 */
#include "language_server_protocol/messages/protocols.h"

#include "language_server_protocol/messages/message_types.h"

namespace language_server_protocol::messages {

void TLanguageServerProtocols::RegisterProtocols(
    const corvane::jsonrpc::TRegisterProtocolProc &register_proc) const {
  // The braces form one std::initializer_list, so each MessageType call must yield the same type;
  // that lets requests and notifications stand side by side. Registration follows the order of the
  // list. The cancel notification belongs here too, although it is sent from a connection callback
  // and not from a client method.
  for (corvane::jsonrpc::TRequestOrNotificationClass type : {
           MessageType<TInitializeRequestType>(),
           MessageType<TInitializedNotificationType>(),
           MessageType<TShutdownRequestType>(),
           MessageType<TExitNotificationType>(),
           MessageType<TCancelRequestNotificationType>(),
           MessageType<TDocumentSymbolRequestType>(),
           MessageType<TMergedDocumentSymbolRequestType>(),
           MessageType<TWorkspaceSymbolRequestType>(),
           MessageType<THoverRequestType>(),
           MessageType<TDefinitionRequestType>(),
           MessageType<TTypeDefinitionRequestType>(),
           MessageType<TBaseSymbolsRequestType>(),
           MessageType<TDerivedSymbolsRequestType>(),
           MessageType<TImplementationsRequestType>(),
           MessageType<TContainingDeclarationRequestType>(),
           MessageType<TDidOpenProjectGroupNotification>(),
           MessageType<TDidCloseProjectGroupNotification>(),
           MessageType<TDidActivateProjectNotification>(),
           MessageType<TDidChangeProjectNotification>(),
           MessageType<TDidOpenTextDocumentNotificationType>(),
           MessageType<TDidCloseTextDocumentNotificationType>(),
           MessageType<TDidChangeTextDocumentNotificationType>(),
           MessageType<TUpdateCheckRequest>(),
           MessageType<TUpdateDownloadRequest>(),
           MessageType<TTypeHierarchyPrepareRequestType>(),
           MessageType<TTypeHierarchySupertypesRequestType>(),
           MessageType<TTypeHierarchySubtypesRequestType>(),
       })
    register_proc(type);
}

} // namespace language_server_protocol::messages
