// The state of one run of the language server, and its message loop.
//
//   ServerState state(settings);
//   Router router;                      // the entry's own requests inserted first
//   Result<void> r = state.run(connection, std::move(router));
//     // registers the core methods, waits for "initialize" (other requests: -32002),
//     // then serves one message at a time until "shutdown" and "exit"
//
// Handlers get the state by mutable reference on the loop's thread. A handler resolves
// its document (which may create the file's identity in the database) before it takes
// its snapshot, and drops the snapshot before it returns: a write to the database waits
// for every snapshot to go.
#pragma once

#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <utility>

#include <absl/container/flat_hash_map.h>

#include "kestrine/analysis/analysis_host.h"
#include "kestrine/env/toolchain.h"
#include "kestrine/server/lsp_records.h"
#include "kestrine/server/position_encoding.h"
#include "kestrine/server/protocol/initialization_records.h"
#include "kestrine/server/router.h"
#include "kestrine/server/server_settings.h"
#include "support/error.h"
#include "lsp_transport/connection.h"

namespace kestrine::server {

inline constexpr std::string_view kServerLogTarget = "kestrine_server::server";
/// How long the server waits for "exit" after answering "shutdown".
inline constexpr std::chrono::seconds kExitWait{30};

using FileRef = std::pair<types::ProjectId, types::SourceFileId>;

/// The kinds of a `window/showMessage`, with the protocol's numbers.
enum class MessageType : uint8_t { Error = 1, Warning = 2, Info = 3, Log = 4 };

class ServerState {
public:
  /// A state with a fresh, empty database; the settings are moved in.
  explicit ServerState(ServerSettings settings);
  ServerState(const ServerState &) = delete;
  ServerState &operator=(const ServerState &) = delete;

  const ServerSettings &settings() const { return settings_; }
  /// The host of the project database, for set-up before the loop and for writes.
  analysis::AnalysisHost &analysis_host() { return *host_; }
  /// A fresh read snapshot for one request; drop it before any write.
  analysis::Analysis analysis() { return host_->snapshot(); }

  /// The whole conversation (see the file comment); returns when it ends. Errors: the
  /// handshake's, the shutdown's, a framing fault of the input, a stopped writer, and
  /// "exit" without "shutdown".
  Result<void> run(lsp_transport::Connection &connection, Router router);

  // ---- Documents and projects of a request ----

  /// The database file of a document URI: from the URI cache, else through its path
  /// (only "file" URLs with an empty or "localhost" host have one). Errors: "Failed to
  /// convert url to file path: `<uri>`", or the database's.
  Result<types::SourceFileId> file_id_for_uri(const whatwg_url::Url &uri);
  /// The same for callers that hand the URI over; its error reads "Failed to convert uri
  /// to file path. `<uri>`".
  Result<types::SourceFileId> file_id_for_owned_uri(whatwg_url::Url uri);
  /// The project in whose context `file` is analysed: the active project when it owns
  /// the file, else the first project of the group that does, else the active project;
  /// "No active project." when there is none. Takes and drops a snapshot.
  Result<FileRef> project_for_file(types::SourceFileId file);
  Result<FileRef> project_file_for_uri(const TextDocumentIdentifier &document);

  // ---- Initialization ----

  /// The "initialize" handler: records the client, chooses the position encoding, sets
  /// up the toolchain environment and empties the workspace; answers InitializeResult.
  json initialize(InitializeParams params);
  /// Loads the environment of the toolchain for `platform` into the database.
  void set_toolchain(const protocol::ToolchainOptions &toolchain,
                     std::optional<protocol::TextMap> env_vars, env::Platform platform);

  /// The encoding of the standard requests' columns: UTF-8 when the client offered it.
  PositionEncoding position_encoding() const {
    return utf16_positions ? PositionEncoding::Utf16 : PositionEncoding::Utf8;
  }

  std::optional<ClientInfo> client_info;
  std::optional<json> client_capabilities;
  std::shared_ptr<const TraceValue> trace;
  /// Document URI (its text) to file; emptied by a new workspace or a new initialize.
  absl::flat_hash_map<std::string, types::SourceFileId> uri_files;
  /// The client's active project; null for none.
  types::ProjectId active_project;
  bool utf16_positions = true;
  /// What the program's own requests keep between calls, which the server itself never
  /// reads: one object of each type `T`, value-initialised on first use and owned here.
  template <class T> T &program_state() {
    std::any &slot = program_states_[std::type_index(typeid(T))];
    if (!slot.has_value())
      slot.emplace<T>();
    return *std::any_cast<T>(&slot);
  }
  /// Whether the client has cancelled the request of this id (`$/cancelRequest`); set
  /// by the loop, safe to call while a request runs.
  std::function<bool(const lsp_transport::RequestId &)> cancel_requested;
  /// Hands a notification to the client; set by the loop while it runs, null otherwise.
  std::function<void(lsp_transport::Notification)> notify_client;
  /// `window/showMessage` of `message` through `notify_client`; dropped while it is null.
  void show_message(MessageType type, std::string message);
  /// Test seam: called with every snapshot that a standard request takes, right after it
  /// is taken (and after the request's cursor is set). A test raises the engine's
  /// cancellation or a fault through it; null in the program.
  std::function<void(analysis::Analysis &)> on_request_snapshot;

private:
  Result<types::SourceFileId> file_for_path_of(const whatwg_url::Url &uri,
                                               std::string_view error_prefix);

  ServerSettings settings_;
  std::unique_ptr<analysis::AnalysisHost> host_;
  absl::flat_hash_map<std::type_index, std::any> program_states_;
};

/// Registers the core's methods (those whose handlers exist) in `router`, taking the
/// capability-dependent ones only when `capabilities` holds their provider.
void register_core_methods(Router &router, const json &capabilities);

/// The short name of a Delphi version as clients send it ("12", "10.4", "XE7").
std::string_view compiler_short_name(env::CompilerVersion version);
/// The version whose short name ("10.4") or IDE identifier without "Delphi" ("104", as
/// the extension sends it) is exactly `name`, or none.
std::optional<env::CompilerVersion> compiler_from_short_name(std::string_view name);

} // namespace kestrine::server
