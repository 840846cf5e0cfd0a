// Downloading the installer of a verified offer, and proving that a file is that
// installer: its size equals the offer's `fileSize` and its SHA-256 its `checksum`.
//
//   UpdateInfo offer = ...;                                  // fileName "Setup.exe"
//   auto target = updates_dir / offer.file_name;
//   if (!verify_update_file(target, offer)) {
//     auto r = download_update(target, offer, {});           // via "Setup.~exe"
//   }
//
// The body is written, as it arrives, to a temporary file beside the installer that is
// created afresh and exclusively (a symbolic link there is never followed), is hashed
// on the way and is refused as soon as it grows past the offer's size; only a verified
// temporary file is renamed to the installer's name, so that name never holds a partial
// or wrong file; a temporary file that fails is removed. Memory stays flat whatever the
// size of the file.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "support/error.h"
#include "quillstone/update/update_info.h"

namespace quillstone::update {

/// The log target of the update service's events.
inline constexpr std::string_view kUpdateLogTarget = "kestrine_server::server::update";
/// The time limit of one download, waiting and reading included.
inline constexpr std::chrono::seconds kDownloadTimeout{300};
/// The extension of the temporary file of a download.
inline constexpr std::string_view kTemporaryExtension = "~exe";

struct DownloadOptions {
  /// A PEM file of certificates trusted in addition to the system's.
  std::optional<std::string> extra_ca_file;
  /// Polled while the download runs; true stops it.
  std::function<bool()> stop_requested;
};

/// The installer path with its extension replaced by "~exe" ("Setup.exe" ->
/// "Setup.~exe", "Setup" -> "Setup.~exe").
std::filesystem::path temporary_download_path(const std::filesystem::path &installer);

/// Whether `name` names a file inside a folder and nothing else: not empty, not "." or
/// "..", and without "/", "\\", ":" or NUL.
bool is_plain_file_name(std::string_view name);

/// Success when the regular file at `path` (not a symbolic link) has the offer's size
/// and SHA-256. Errors: "Failed to read metadata of file `<path>`", "Download file size
/// mismatch: expected N, got M", "Failed to read file `<path>`", "Failed to decode
/// checksum `<checksum>`", "Downloaded file checksum mismatch". The size is compared
/// before any content is read.
kestrine::Result<void> verify_update_file(const std::filesystem::path &path,
                                          const UpdateInfo &update);

/// Fetches the offer's `downloadUrl` (https only, also across redirects; 300 seconds at
/// most) into the temporary path, verifies it and renames it to `installer`, replacing a
/// file there. Errors: the system's error when the temporary file cannot be created,
/// "Failed to download update" (no response; a stop request; an http URL), "Failed to
/// save update file", the verification errors, "Failed to rename update file to
/// `<installer>`.". A failure leaves an existing installer untouched and removes the
/// temporary file, so no unverified bytes stay in the folder.
kestrine::Result<void> download_update(const std::filesystem::path &installer,
                                       const UpdateInfo &update, const DownloadOptions &options);

/// Creates `dir` and its missing parents (an existing folder is fine).
kestrine::Result<void> create_updates_dir(const std::filesystem::path &dir);

/// Passes a success through; wraps a failure as "Failed to create updates directory
/// `<dir>`" with the failure as its cause.
kestrine::Result<void> with_create_updates_dir_context(kestrine::Result<void> created,
                                                       const std::filesystem::path &dir);

} // namespace quillstone::update
