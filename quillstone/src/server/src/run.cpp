#include "quillstone/server/run.h"

#include "kestrine/server/server_state.h"
#include "support/log.h"
#include "quillstone/update/update_download.h"
#include "quillstone/update/update_settings_file.h"

namespace quillstone::server {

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

kestrine::Result<void> run(lsp_transport::Connection& connection, std::string version) {
  kestrine::server::Router router;
  register_editor_requests(router);
  auto settings = server_settings(std::move(version));
  // Unreadable update settings cost the update requests only: they answer the error,
  // which is logged here once.
  settings.update = quillstone::update::update_settings_from_environment();
  if (!settings.update) kestrine::log::error(quillstone::update::kUpdateLogTarget, "{}", settings.update.error().display_line());
  kestrine::server::ServerState state(std::move(settings));
  state.analysis_host().db().clear_parse_flag();
  return state.run(connection, std::move(router));
}

} // namespace quillstone::server
