#include "quillstone/client.h"

#include "corvane/exceptions.h"
#include "corvane/log/log.h"
#include "quillstone/protocol.h"

namespace quillstone {

TQuillstoneClient::TQuillstoneClient(std::shared_ptr<ILanguageServerLauncher> launcher,
                                     TCommandLine command_line)
    : launcher_(std::move(launcher)), command_line_(std::move(command_line)) {
  if (!launcher_)
    throw corvane::EArgumentNilException("Specified argument cannot be nil: launcher");
}

TQuillstoneClient::~TQuillstoneClient() {
  if (!client_)
    return;
  bool shut_down = false;
  try {
    client_->Shutdown();
    shut_down = true;
  } catch (const std::exception &e) {
    corvane::log::LogError(corvane::log::category::Main, "Server shutdown failed: {}", e.what());
  }
  if (shut_down) {
    try {
      client_->Exit();
    } catch (const std::exception &) {
      // The server ends with its connection or its job; nothing more to do here.
    }
  }
  client_.reset();
}

void TQuillstoneClient::Start(const TInitializeParams &params) {
  if (client_)
    throw corvane::EInvalidOpException("The client is already started.");
  std::unique_ptr<TLanguageClient> client = launcher_->Launch(command_line_);
  if (!client)
    throw corvane::EInvalidOpException("The language server could not be started.");
  client->Connection().RegisterProtocols(protocol::TProductProtocols());
  client->StartListening();
  // Kept before the greeting so that a failed one still ends the server on destruction.
  client_ = std::move(client);
  try {
    client_->Initialize(params, corvane::threading::TCancellationToken());
    client_->Initialized();
  } catch (...) {
    client_.reset();
    throw;
  }
}

} // namespace quillstone
