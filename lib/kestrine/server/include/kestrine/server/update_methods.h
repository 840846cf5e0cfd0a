// The server's two update requests, `corvane/update/check` and `corvane/update/download`,
// served by the update service on the message-loop thread.
//
//   router.requests.insert("corvane/update/check", update_check_request);
//   router.requests.insert("corvane/update/download", update_download_request);
//
// The server remembers the offers of its last check that verified; a download is served
// only for one of them (same URL, file name, size and checksum), so a client cannot make
// the server fetch what the update service did not sign. Both requests stop early when
// the client cancels them with `$/cancelRequest` (answered -32800).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kestrine/server/protocol/update_records.h"
#include "support/error.h"
#include "lsp_transport/message.h"
#include "quillstone/update/update_check.h"

namespace kestrine::server {

class ServerState;

/// What the server keeps between update requests: the verified offers of its last
/// successful check (none before the first).
struct UpdateSession {
  std::vector<quillstone::update::UpdateInfo> offers;
};

/// The check with the server's settings and client; on success its offers replace the
/// session's. Errors: the error of unreadable update settings, those of
/// `quillstone::update::check_for_updates`, and "Failed to parse product version `<text>`".
Result<quillstone::update::UpdateCheckResponse> check_for_updates(ServerState& state,
                                                                  const quillstone::update::UpdateCheckRequestParams& params,
                                                                  std::function<bool()> stop_requested = {});

/// The download request: the path of the verified installer in `updatesDir`. Errors:
/// the error of unreadable update settings, "Updates directory `<dir>` is not an absolute path", "Invalid update file name
/// `<name>`", "The update was not offered by the last update check", "Failed to create
/// updates directory `<dir>`", the download's errors.
Result<std::string> handle_download(ServerState& state, const protocol::UpdateDownloadParams& params,
                                    std::function<bool()> stop_requested = {});

lsp_transport::Response update_check_request(ServerState& state, lsp_transport::Request&& request);
lsp_transport::Response update_download_request(ServerState& state, lsp_transport::Request&& request);

} // namespace kestrine::server
