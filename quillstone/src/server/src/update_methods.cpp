/*
 * Answers the two update requests, check and download. Both run on the UpdateSession kept in the
 * server state: a successful check records the updates it offered, and a download is accepted only
 * for one of these, so a check has to come first. The request functions read the parameters, run
 * the work with a probe for cancellation, and turn the outcome into a response through answer.
 */
#include "quillstone/server/update_methods.h"

#include <filesystem>

#include "quillstone/update/update_download.h"
#include "support/log.h"

namespace quillstone::server {

using kestrine::fail;
using kestrine::Result;
using kestrine::server::ServerSettings;
using kestrine::server::ServerState;
namespace fs = std::filesystem;

namespace {

// Compares the fields that decide what is fetched and how it is verified; version and release
// notes play no part. The checksums may differ in the case of their hex digits: "AB12" equals
// "ab12".
bool same_offer(const update::UpdateInfo &a, const update::UpdateInfo &b) {
  auto lower = [](std::string s) {
    for (auto &c : s)
      if (c >= 'A' && c <= 'F')
        c = static_cast<char>(c - 'A' + 'a');
    return s;
  };
  return a.download_url == b.download_url && a.file_name == b.file_name &&
         a.file_size == b.file_size && lower(a.checksum) == lower(b.checksum);
}

/// The stop probe of request `id`: true once the client has cancelled it.
std::function<bool()> stop_probe(ServerState &state, const lsp_transport::RequestId &id) {
  // Without a cancellation hook the probe is an empty function, which stopped reads as not
  // cancelled. Otherwise the probe holds its own copy of the id but only a reference to the state,
  // so it must not outlive the state.
  if (!state.cancel_requested)
    return {};
  return [&state, id] { return state.cancel_requested(id); };
}

bool stopped(const std::function<bool()> &stop) { return stop && stop(); }

/// The outcome as a response: -32800 when the client cancelled, else the result through
/// `write` or the error's text.
template <class T, class Write>
lsp_transport::Response answer(lsp_transport::RequestId id, Result<T> outcome,
                               const std::function<bool()> &stop, Write write) {
  using namespace kestrine::server;
  // Only a failed outcome is turned into a cancellation. Work that succeeded before the client's
  // cancel was noticed is still sent as a result.
  if (!outcome && stopped(stop))
    outcome = std::unexpected(canceled_error());
  if (!outcome)
    return to_response(std::move(id), error_payload(outcome.error()));
  // Writing can fail as well, for example on a path that is not valid UTF-8; the client then gets
  // that error's text.
  auto json = write(*outcome);
  if (!json)
    return to_response(std::move(id), error_payload(kestrine::Error(json.error())));
  return lsp_transport::Response::ok(std::move(id), std::move(*json));
}

} // namespace

UpdateSession &update_session(ServerState &state) { return state.program_state<UpdateSession>(); }

// Fails early when the update settings could not be read at startup or the product version does
// not parse. In both cases the recorded offers stay as they were.
Result<update::UpdateCheckResponse>
check_for_updates(ServerState &state, const update::UpdateCheckRequestParams &params,
                  std::function<bool()> stop_requested) {
  const ServerSettings &settings = state.settings();
  UpdateSession &session = update_session(state);
  if (!session.settings)
    return std::unexpected(session.settings.error());
  auto version = quillstone::Version::parse(settings.version);
  if (!version)
    return fail("Failed to parse product version `{}`", settings.version);
  update::UpdateCheckContext context;
  context.app_id = settings.product_id;
  context.app_name = settings.display_name;
  context.version = *version;
  context.channel =
      settings.tessaly_edition ? update::UpdateChannel::Tessaly : update::UpdateChannel::Stable;
  if (state.client_info) {
    context.client_name = state.client_info->name;
    context.client_version = state.client_info->version;
  }
  // Points into the session rather than copying, so the session's settings must stay in place
  // until the check returns.
  context.settings = &*session.settings;
  context.stop_requested = std::move(stop_requested);
  auto response = update::check_for_updates(context, params);
  if (!response)
    return response;
  // Reached only after a successful check: the new offers replace the old ones, and a failed check
  // leaves the earlier offers open for download. The list holds none, one or two entries.
  session.offers.clear();
  for (const auto *offer : {&response->minor_update, &response->major_update})
    if (*offer)
      session.offers.push_back(**offer);
  return response;
}

// Returns the path of a verified installer in the requested directory. The settings, the
// directory, the file name and the offer are checked before anything is created on disk.
Result<std::string> handle_download(ServerState &state, const UpdateDownloadParams &params,
                                    std::function<bool()> stop_requested) {
  UpdateSession &session = update_session(state);
  const auto &settings = session.settings;
  if (!settings)
    return std::unexpected(settings.error());
  const update::UpdateInfo &offer = params.update;
  fs::path dir(params.updates_dir);
  if (!dir.is_absolute())
    return fail("Updates directory `{}` is not an absolute path", params.updates_dir);
  // The name is joined to the directory below, so one with path parts could lead out of it.
  if (!update::is_plain_file_name(offer.file_name))
    return fail("Invalid update file name `{}`", offer.file_name);
  const auto &offers = session.offers;
  // The offer arrives from the client, so its URL, name, size and checksum must match one recorded
  // by the last successful check. Before the first such check the list is empty and every download
  // is refused.
  if (std::none_of(offers.begin(), offers.end(),
                   [&](const auto &o) { return same_offer(o, offer); }))
    return fail("The update was not offered by the last update check");
  if (auto created = update::with_create_updates_dir_context(update::create_updates_dir(dir), dir);
      !created)
    return std::unexpected(created.error());
  fs::path installer = dir / offer.file_name;
  // A file from an earlier download that still verifies is returned at once, without network
  // access.
  if (update::verify_update_file(installer, offer))
    return installer.string();
  update::DownloadOptions options;
  options.extra_ca_file = settings->extra_ca_file;
  options.stop_requested = std::move(stop_requested);
  if (auto downloaded = update::download_update(installer, offer, options); !downloaded) {
    kestrine::log::debug(update::kUpdateLogTarget, "{}", downloaded.error().display());
    return std::unexpected(downloaded.error());
  }
  return installer.string();
}

lsp_transport::Response update_check_request(ServerState &state, lsp_transport::Request &&request) {
  auto params = read_update_check_request_params(request.params);
  if (!params)
    return kestrine::server::invalid_params(std::move(request.id), params.error());
  // Built while request.id is still intact, since answer takes the id by move. The probe goes both
  // to the work, to stop it, and to answer, to tell a cancellation from another failure.
  auto stop = stop_probe(state, request.id);
  auto outcome =
      kestrine::server::detail::guarded([&] { return check_for_updates(state, *params, stop); });
  return answer(std::move(request.id), std::move(outcome), stop, write_update_check_response);
}

lsp_transport::Response update_download_request(ServerState &state,
                                                lsp_transport::Request &&request) {
  auto params = read_update_download_params(request.params);
  if (!params)
    return kestrine::server::invalid_params(std::move(request.id), params.error());
  auto stop = stop_probe(state, request.id);
  auto outcome =
      kestrine::server::detail::guarded([&] { return handle_download(state, *params, stop); });
  return answer(std::move(request.id), std::move(outcome), stop, write_update_download_response);
}

namespace {

const kestrine::server::MethodEntry kUpdateRequests[] = {
    {"corvane/update/check", "", update_check_request},
    {"corvane/update/download", "", update_download_request},
};

} // namespace

// Has to be called before the router is handed to the server's run, which takes it by move.
void register_update_requests(kestrine::server::Router &router) { router.insert(kUpdateRequests); }

} // namespace quillstone::server
