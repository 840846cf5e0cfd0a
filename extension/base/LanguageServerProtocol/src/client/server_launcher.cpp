/*
 * Turns a command line into a language client with default timeouts, using the factory's
 * connection, and raises an assertion error without a factory.
 */
#include "language_server_protocol/client/server_launcher.h"

namespace language_server_protocol::client {

std::unique_ptr<TLanguageClient> TLanguageServerLauncher::Launch(const TCommandLine &command_line) {
  if (!factory_)
    throw corvane::EAssertionFailed("TLanguageServerLauncher.Factory must not be nil.");
  return std::make_unique<TLanguageClient>(factory_->CreateConnection(command_line));
}

} // namespace language_server_protocol::client
