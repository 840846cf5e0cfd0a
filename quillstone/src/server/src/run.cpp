/*
 * Starts the language server on a connection: it registers the editor and update requests, builds
 * the server state, loads the update settings into the session kept in that state, and hands
 * control to the state's run. The settings have to be in the session before run, because both
 * update requests read them from there.
 */
#include "quillstone/server/run.h"

#include "kestrine/server/server_state.h"
#include "quillstone/server/update_methods.h"
#include "quillstone/update/update_download.h"
#include "quillstone/update/update_settings_file.h"
#include "support/log.h"

namespace quillstone::server {

// The update check reads the product id, display name, version and edition from here. The version
// is not parsed at this point, so a malformed one shows up only as a failed check.
kestrine::server::ServerSettings server_settings(std::string version) {
  kestrine::server::ServerSettings settings;
  settings.capabilities = kestrine::server::json::object();
  settings.capabilities["textDocumentSync"] = 1; // full: every change carries the whole text
  settings.product_id = "quillstone";
  settings.display_name = "Quillstone";
  settings.version = std::move(version);
  settings.tessaly_edition = true;
  settings.initial_trace = kestrine::server::TraceValue::Off;
  return settings;
}

kestrine::Result<void> run(lsp_transport::Connection &connection, std::string version) {
  kestrine::server::Router router;
  register_editor_requests(router);
  register_update_requests(router);
  kestrine::server::ServerState state(server_settings(std::move(version)));
  // Unreadable update settings cost the update requests only: they answer the error,
  // which is logged here once.
  UpdateSession &updates = update_session(state);
  updates.settings = quillstone::update::update_settings_from_environment();
  if (!updates.settings)
    kestrine::log::error(quillstone::update::kUpdateLogTarget, "{}",
                         updates.settings.error().display_line());
  state.analysis_host().db().clear_parse_flag();
  return state.run(connection, std::move(router));
}

} // namespace quillstone::server
