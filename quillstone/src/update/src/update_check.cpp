/*
 * Runs one update check from the signed request to the response. check_for_updates posts the
 * client details as compact JSON, parses the answer and verifies the signature of each offered
 * release before it uses any of them. Only then does it write the release notes page and look for
 * an installer, or download one. Failures up to the signature checks end the call with an error;
 * later ones still return a response.
 */
#include "quillstone/update/update_check.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "https_client/https_client.h"
#include "https_client/status_reason.h"
#include "support/log.h"
#include "support/write_all.h"
#include "quillstone/update/client_info.h"
#include "quillstone/update/compact_json.h"
#include "quillstone/update/device_id.h"
#include "quillstone/update/release_notes.h"
#include "quillstone/update/update_response.h"
#include "quillstone/update/user_id.h"

namespace quillstone::update {

using kestrine::Error;
using kestrine::Result;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kJsonContentType = "application/json";
constexpr std::string_view kPageTemporarySuffix = ".~tmp";

std::string_view mode_debug_name(UpdateCheckMode mode) {
  return mode == UpdateCheckMode::Auto ? "Auto" : "Manual";
}

Result<UpdateClientInfo> signed_client_info(const UpdateCheckContext &ctx) {
  const UpdateSecrets &secrets = ctx.settings->secrets;
  auto salt = decode_salt(secrets.device_salt);
  if (!salt)
    return std::unexpected(salt.error());
  auto key = decode_client_key(secrets.client_key);
  if (!key)
    return std::unexpected(key.error());

  // `host` is a named local because `facts` may refer to it until the function ends. A context
  // with its own machine facts takes precedence.
  HostMachineFacts host;
  const MachineFacts &facts = ctx.machine ? *ctx.machine : host;
  auto device = DeviceId::generate(facts, *salt);
  // Reached when neither machine fact could be read. The random id is not stored here, so the next
  // check in that state gets a different one.
  if (!device)
    device = DeviceId::random();
  if (!device)
    return std::unexpected(device.error());

  // The user id is derived from the device id, so both change together. The time is taken now,
  // which makes the signature belong to this one check.
  UnsignedClientInfo info{
      ctx.client_name, ctx.client_version, UserId::from_device(*device), *device,
      std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now())};
  auto signed_info = UpdateClientInfo::sign(info, *key);
  if (!signed_info) {
    kestrine::log::event(kestrine::Level::Error, kUpdateLogTarget, "Failed to sign client info.",
                         {{"e", signed_info.error().display()}});
  }
  return signed_info;
}

// Describes a failure that came before any status line; check_for_updates handles the later ones
// itself. Timeouts and connection failures get fixed texts, and others carry the transport's
// message.
Error request_error(const https_client::TransferError &e) {
  using https_client::FailureKind;
  if (e.kind == FailureKind::Timeout && !e.status_received)
    return Error::format("Update check timed out after {} seconds", kUpdateCheckTimeout.count());
  if (e.kind == FailureKind::Connect)
    return Error("Failed to connect to update server");
  return Error::format("Failed to check for updates: {}", e.message);
}

// Writes `text` beside `path` and renames it there, so a link planted at `path` is
// replaced, never followed.
Result<void> write_replacing(const fs::path &path, std::string_view text) {
  fs::path temp = path;
  // The temporary file sits in the target's folder because a rename cannot cross file systems. The
  // suffix is added to the full name: "a.html" becomes "a.html.~tmp".
  temp += kPageTemporarySuffix;
  ::unlink(temp.c_str());
  // The call gives an errno-style code, with 0 for success.
  if (int code = kestrine::write_then_rename(temp.string(), path.string(), text, 0644); code != 0)
    return kestrine::fail("{}", std::strerror(code));
  return {};
}

} // namespace

std::string UpdateCheckRequestParams::debug_text() const {
  return fmt::format(
      "UpdateCheckRequestParams {{ mode: {}, auto_download: {}, updates_dir: \"{}\" }}",
      mode_debug_name(mode), auto_download, updates_dir);
}

// Looks for a file that is already there before downloading, in both modes, so a verified
// installer is not fetched again.
std::optional<fs::path> installer_for_update(const fs::path &dir, const UpdateInfo &update,
                                             const UpdateCheckRequestParams &params,
                                             const DownloadOptions &options) {
  // The name comes from the server's answer; one with path parts could lead outside `dir` when
  // joined to it.
  if (!is_plain_file_name(update.file_name))
    return std::nullopt;
  fs::path installer = dir / update.file_name;
  struct stat st {};
  // lstat only tells whether an entry exists, without following a link; verify_update_file decides
  // whether it can be used.
  if (::lstat(installer.c_str(), &st) == 0 && verify_update_file(installer, update))
    return installer;
  // The order of the conditions matters, as download_update is the last operand: it runs only in
  // Auto mode with auto_download set. A manual check never downloads.
  if (params.mode == UpdateCheckMode::Auto && params.auto_download &&
      download_update(installer, update, options))
    return installer;
  return std::nullopt;
}

Result<UpdateCheckResponse> check_for_updates(const UpdateCheckContext &ctx,
                                              const UpdateCheckRequestParams &params) {
  kestrine::log::debug(kUpdateLogTarget, "Check for updates {}", params.debug_text());
  const UpdateServiceSettings &settings = *ctx.settings;

  https_client::ClientOptions client_options;
  client_options.timeout = kUpdateCheckTimeout;
  client_options.extra_ca_file = settings.extra_ca_file;
  // With redirects off, a 3xx answer fails the status check below and the signed request is not
  // sent on to another address.
  client_options.follow_redirects = false;
  auto client = https_client::HttpsClient::create(std::move(client_options));
  if (!client)
    return std::unexpected(client.error());
  // Decoded before the request, so an unusable key ends the check without any network traffic.
  auto signing_key = decode_signing_key(settings.secrets.signing_public_key);
  if (!signing_key)
    return std::unexpected(signing_key.error());

  std::string current_version = quillstone::format(ctx.version);
  auto client_info = signed_client_info(ctx);
  if (!client_info)
    return std::unexpected(client_info.error());
  UpdateServiceRequest request{compact_text::CompactText(ctx.app_id), ctx.channel, ctx.version,
                               params.mode, std::move(*client_info)};
  auto body = write_compact_json(request.to_json());
  if (!body)
    return std::unexpected(body.error());

  // The URL and the path are joined as they are, with no slash added between them. The last
  // argument bounds the size of the answer.
  auto response = client->post(settings.service_url + std::string(kUpdateCheckPath),
                               kJsonContentType, *body, kMaxUpdateResponseBytes);
  if (!response) {
    const auto &e = response.error();
    // A failure after the status line is a failure to read the answer.
    if (e.status_received)
      return kestrine::fail("Failed to parse update response: {}", e.message);
    // Only failures without a status get here, since the branch above returns for the others.
    Error error = request_error(e);
    kestrine::log::event(kestrine::Level::Debug, kUpdateLogTarget, "Failed to check for updates.",
                         {{"e", error.display()}});
    return std::unexpected(std::move(error));
  }
  // Any status outside 200 to 299 is an error, so 301 and 404 both end the check and their bodies
  // are not parsed.
  if (response->status < 200 || response->status > 299) {
    std::string status = https_client::status_text(response->status);
    kestrine::log::debug(kUpdateLogTarget, "Server response status: {}", status);
    return kestrine::fail("Update check failed with status: {}", status);
  }
  auto answer = UpdateResponse::from_json(response->body);
  if (!answer)
    return kestrine::fail("Failed to parse update response: {}", answer.error().display());
  // Both releases are verified before either is copied to the response. One bad signature fails
  // the whole check, even when the other release is valid.
  if (answer->minor_update)
    if (auto v = answer->minor_update->verify(*signing_key); !v)
      return std::unexpected(Error("Failed to verify minor update signature").caused_by(v.error()));
  if (answer->major_update)
    if (auto v = answer->major_update->verify(*signing_key); !v)
      return std::unexpected(Error("Failed to verify major update signature").caused_by(v.error()));

  UpdateCheckResponse out;
  out.app_name = ctx.app_name;
  if (ctx.channel == UpdateChannel::Tessaly)
    out.app_name += kTessalySuffix;
  out.current_version = current_version;
  if (answer->minor_update)
    out.minor_update = answer->minor_update->release.to_update_info();
  if (answer->major_update)
    out.major_update = answer->major_update->release.to_update_info();

  // Only an absolute folder is used; one that cannot be created leaves both paths null.
  fs::path dir(params.updates_dir);
  // The absolute test comes first, so a relative folder is never created.
  bool have_dir = dir.is_absolute() && create_updates_dir(dir).has_value();
  // The minor update wins when both are offered. The page and the installer concern only the
  // chosen one, while the response still lists both.
  const std::optional<UpdateInfo> &chosen = out.minor_update ? out.minor_update : out.major_update;
  if (chosen && have_dir) {
    fs::path notes_path = dir / kReleaseNotesFileName;
    // An update without notes gets the fallback text, so a page left from an earlier check is
    // replaced as well.
    std::string page = render_release_notes(*chosen).value_or(std::string(kNoReleaseNotes));
    if (auto w = write_replacing(notes_path, page); !w)
      kestrine::log::event(
          kestrine::Level::Error, kUpdateLogTarget,
          fmt::format("Failed to write release notes to `{}`.", notes_path.string()),
          {{"e", w.error().display()}});
    out.release_notes_html_path = notes_path.string();
    DownloadOptions download;
    download.extra_ca_file = settings.extra_ca_file;
    download.stop_requested = ctx.stop_requested;
    // No installer is not an error: the path stays unset and the check still succeeds.
    if (auto installer = installer_for_update(dir, *chosen, params, download))
      out.verified_installer_path = installer->string();
  }
  return out;
}

} // namespace quillstone::update
