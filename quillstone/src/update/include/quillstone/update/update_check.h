// The update check: ask the update service whether newer releases exist, accept only
// offers whose signatures verify, write the release notes page into the client's
// updates folder and report (or, when asked, download) the verified installer there.
//
//   UpdateCheckContext ctx{.app_id = "quillstone", .app_name = "Quillstone", .version = v,
//                          .channel = UpdateChannel::Tessaly, .settings = &settings};
//   auto r = check_for_updates(ctx, {UpdateCheckMode::Manual, false, "/home/me/Updates"});
//   r->app_name == "Quillstone - Tessaly"; r->minor_update, r->release_notes_html_path, ...
//
// One POST of the signed request to "/v1/updates/check" under the service URL, 5 seconds
// at most, redirects not followed. Nothing of the check is kept in memory; the folder
// keeps "ReleaseNotes.html" and the installer.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "support/error.h"
#include "quillstone/version/version.h"
#include "quillstone/update/machine_facts.h"
#include "quillstone/update/update_download.h"
#include "quillstone/update/update_enums.h"
#include "quillstone/update/update_info.h"
#include "quillstone/update/update_secrets.h"

namespace quillstone::update {

inline constexpr std::chrono::seconds kUpdateCheckTimeout{5};
inline constexpr std::string_view kUpdateCheckPath = "/v1/updates/check";
inline constexpr std::string_view kReleaseNotesFileName = "ReleaseNotes.html";
inline constexpr std::string_view kNoReleaseNotes = "(No release notes)";
inline constexpr std::string_view kTessalySuffix = " - Tessaly";
/// The update service of this product: scheme and host, no path.
inline constexpr std::string_view kDefaultUpdateServiceUrl = "https://updates.corvane.com";

/// The params of `corvane/update/check`.
struct UpdateCheckRequestParams {
  UpdateCheckMode mode = UpdateCheckMode::Auto;
  bool auto_download = false;
  std::string updates_dir; // the client's updates folder

  /// "UpdateCheckRequestParams { mode: Manual, auto_download: false, updates_dir: \"...\" }".
  std::string debug_text() const;
};

/// The answer of `corvane/update/check`; absent members are written as null.
struct UpdateCheckResponse {
  std::string app_name;
  std::string current_version;
  std::optional<UpdateInfo> minor_update;
  std::optional<UpdateInfo> major_update;
  std::optional<std::string> release_notes_html_path;
  std::optional<std::string> verified_installer_path;
};

/// Where the update service is and how it is trusted; fixed for a server's life.
struct UpdateServiceSettings {
  std::string service_url = std::string(kDefaultUpdateServiceUrl); ///< https, host and port only
  std::optional<std::string> extra_ca_file; ///< certificates trusted in addition to the system's
  UpdateSecrets secrets;
};

/// What the server knows when it checks.
struct UpdateCheckContext {
  std::string app_id;
  std::string app_name;
  quillstone::Version version;
  UpdateChannel channel = UpdateChannel::Stable;
  std::string client_name;                         ///< "" when the client sent no information
  std::optional<std::string> client_version;       ///< none when the client sent none
  const UpdateServiceSettings *settings = nullptr; ///< never null
  const MachineFacts *machine = nullptr;           ///< null: this machine's facts
  std::function<bool()> stop_requested;            ///< polled by an automatic download
};

/// The check (see the file comment). Errors: the client's or the settings' error, the
/// signing error, "Update check timed out after 5 seconds", "Failed to connect to update
/// server", "Failed to check for updates: <text>", "Update check failed with status:
/// <status>", "Failed to parse update response: <text>", "Failed to verify minor update
/// signature" or "... major ..." (with the verifier's error as cause). A failed check
/// writes nothing.
kestrine::Result<UpdateCheckResponse> check_for_updates(const UpdateCheckContext &context,
                                                        const UpdateCheckRequestParams &params);

/// The path of a verified installer of `update` in `dir`: the file already there, or,
/// for an automatic check with automatic download, a fresh download. None otherwise;
/// errors end here unreported. A `fileName` that is not a plain file name has none.
std::optional<std::filesystem::path> installer_for_update(const std::filesystem::path &dir,
                                                          const UpdateInfo &update,
                                                          const UpdateCheckRequestParams &params,
                                                          const DownloadOptions &options);

} // namespace quillstone::update
