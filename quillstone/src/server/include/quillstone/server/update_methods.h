// The server's two update requests, `corvane/update/check` and `corvane/update/download`,
// served by the update service on the message-loop thread.
//
//   register_update_requests(router);
//   update_session(state).settings = update_settings_from_environment();
//
// The server remembers the offers of its last check that verified; a download is served
// only for one of them (same URL, file name, size and checksum), so a client cannot make
// the server fetch what the update service did not sign. Both requests stop early when
// the client cancels them with `$/cancelRequest` (answered -32800).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kestrine/server/router.h"
#include "kestrine/server/server_state.h"
#include "lsp_transport/message.h"
#include "quillstone/server/update_records.h"
#include "quillstone/update/update_check.h"
#include "support/error.h"

namespace quillstone::server {

/// What the update requests keep for one run of the server: where updates are checked
/// and fetched, and the verified offers of the last successful check (none before the
/// first).
struct UpdateSession {
  /// An error when the program could not read the settings, which both update requests
  /// then answer (the rest of the server is unaffected).
  kestrine::Result<update::UpdateServiceSettings> settings = update::UpdateServiceSettings{};
  std::vector<update::UpdateInfo> offers;
};

/// The update session of `state`, made with the default settings on first use.
UpdateSession &update_session(kestrine::server::ServerState &state);

/// The check with the server's settings and client; on success its offers replace the
/// session's. Errors: the error of unreadable update settings, those of
/// `quillstone::update::check_for_updates`, and "Failed to parse product version `<text>`".
kestrine::Result<update::UpdateCheckResponse>
check_for_updates(kestrine::server::ServerState &state,
                  const update::UpdateCheckRequestParams &params,
                  std::function<bool()> stop_requested = {});

/// The download request: the path of the verified installer in `updatesDir`. Errors:
/// the error of unreadable update settings, "Updates directory `<dir>` is not an absolute path",
/// "Invalid update file name
/// `<name>`", "The update was not offered by the last update check", "Failed to create
/// updates directory `<dir>`", the download's errors.
kestrine::Result<std::string> handle_download(kestrine::server::ServerState &state,
                                              const UpdateDownloadParams &params,
                                              std::function<bool()> stop_requested = {});

lsp_transport::Response update_check_request(kestrine::server::ServerState &state,
                                             lsp_transport::Request &&request);
lsp_transport::Response update_download_request(kestrine::server::ServerState &state,
                                                lsp_transport::Request &&request);

/// Inserts both update requests.
void register_update_requests(kestrine::server::Router &router);

} // namespace quillstone::server
