// The product client: starts `quillstone server`, makes the product's requests known to
// its connection and greets it; at the end says goodbye.
//
//   TQuillstoneClient client(launcher, {quillstone, "server", "-v"});
//   client.Start(params);            // main thread: blocks until `initialize` is answered
//   client.LanguageClient()->Connection()...
//   // destruction: shutdown, then exit
//
// A client starts at most once; a restart makes a new one.
#pragma once

#include <memory>

#include "language_server_protocol/client/server_launcher.h"

namespace quillstone {

using language_server_protocol::client::ILanguageServerLauncher;
using language_server_protocol::client::TCommandLine;
using language_server_protocol::client::TLanguageClient;
using language_server_protocol::messages::TInitializeParams;

class TQuillstoneClient {
public:
  /// Keeps both; starts nothing. A null launcher raises "launcher".
  TQuillstoneClient(std::shared_ptr<ILanguageServerLauncher> launcher, TCommandLine command_line);
  /// When started: "shutdown" and its answer; only when that did not raise, "exit" (whose
  /// failure is swallowed). Then the language client goes.
  ~TQuillstoneClient();
  TQuillstoneClient(const TQuillstoneClient &) = delete;
  TQuillstoneClient &operator=(const TQuillstoneClient &) = delete;

  /// Launches the server, registers the eight product requests, starts listening, sends
  /// "initialize" with `params` and a token never cancelled, waits for its answer, then
  /// sends "initialized". A launch failure or a failed `initialize` raises here. A second
  /// call raises `EInvalidOpException` "The client is already started.".
  void Start(const TInitializeParams &params);

  /// The language client; null before `Start`.
  TLanguageClient *LanguageClient() const { return client_.get(); }

private:
  std::shared_ptr<ILanguageServerLauncher> launcher_;
  TCommandLine command_line_;
  std::unique_ptr<TLanguageClient> client_;
};

} // namespace quillstone
