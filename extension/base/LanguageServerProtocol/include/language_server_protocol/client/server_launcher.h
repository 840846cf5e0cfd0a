// Starts a language server through a connection factory and hands back its client.
//
//   TPipeJsonRpcConnectionFactory factory;               // lives as long as the extension
//   auto launcher = std::make_shared<TLanguageServerLauncher>(&factory);
//   std::unique_ptr<TLanguageClient> client =
//       launcher->Launch({"/opt/q/bin/quillstone", "server", "-v",
//                         "--log-file", "/home/u/.local/share/Q/Logs/Server.log",
//                         "--log-level", "debug"});
#pragma once

#include <memory>

#include "corvane/jsonrpc/connection_factory.h"
#include "language_server_protocol/client/language_client.h"

namespace language_server_protocol::client {

using corvane::jsonrpc::TCommandLine;
using corvane::jsonrpc::TJsonRpcConnectionFactory;

class ILanguageServerLauncher {
public:
  virtual ~ILanguageServerLauncher() = default;
  /// A new client over a server started with `command_line`, owned by the caller.
  virtual std::unique_ptr<TLanguageClient> Launch(const TCommandLine &command_line) = 0;
};

class TLanguageServerLauncher final : public ILanguageServerLauncher {
public:
  /// Over `factory`, which the launcher uses and never frees; it outlives the launcher.
  explicit TLanguageServerLauncher(TJsonRpcConnectionFactory *factory) : factory_(factory) {}

  /// A factory that is null raises `EAssertionFailed` "TLanguageServerLauncher.Factory must
  /// not be nil."; the factory's start-up errors pass through. Not started: the owner
  /// registers its types, then calls `StartListening`.
  std::unique_ptr<TLanguageClient> Launch(const TCommandLine &command_line) override;

private:
  TJsonRpcConnectionFactory *factory_;
};

} // namespace language_server_protocol::client
