// The releases that the update service offers, each signed with its Ed25519 key.
//
// An offer is one flat JSON object: the signature, the release's own members and its
// installer's members side by side. The program never checks the bytes it received: it
// rebuilds the canonical signed text of the parsed release and checks the signature
// over that, so member order and white space of the answer do not matter:
//
//   {"app_id":"quillstone","version":"6.2.0.0","release_date":"2025-03-01",
//    "platform":"win-x64","download_url":"https://u.example.com/Setup.exe",
//    "file_name":"Setup.exe","file_size":1048576,"checksum":"<64 hex>"}
//
// (optional release_notes, release_notes_url, compatibility and mandatory come after
// release_date when present).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compact_text/compact_text.h"
#include "crypto/ed25519.h"
#include "datetime/calendar_date.h"
#include "support/error.h"
#include "quillstone/version/version.h"
#include "quillstone/update/update_enums.h"
#include "quillstone/update/update_info.h"
#include "whatwg_url/url.h"

namespace quillstone::update {

/// 32 bytes; text form 64 hexadecimal digits (read in either case, written lower).
struct Sha256Hash {
  std::array<uint8_t, 32> bytes{};

  /// The hexadecimal decoder's error for bad digits or an odd length; "invalid length of
  /// SHA-256 hash" for an even number of digits other than 64.
  static kestrine::Result<Sha256Hash> parse(std::string_view text);
  std::string to_text() const;

  friend bool operator==(const Sha256Hash &, const Sha256Hash &) = default;
};

/// The IDE versions a release supports, as the service listed them: order and repeats
/// are kept, because the signature covers the list as written.
struct Compatibility {
  std::optional<std::vector<std::string>> delphi;

  /// Whether `version` is listed.
  bool supports(std::string_view version) const;
};

/// The installer of a release.
struct UpdateFile {
  UpdatePlatform platform = UpdatePlatform::WinX64;
  whatwg_url::Url download_url;
  std::string file_name;
  uint64_t file_size = 0;
  Sha256Hash checksum;
};

struct UpdateRelease {
  compact_text::CompactText app_id;
  quillstone::Version version;
  datetime::CalendarDate release_date;
  std::optional<std::string> release_notes; // Markdown
  std::optional<whatwg_url::Url> release_notes_url;
  std::optional<Compatibility> compatibility;
  std::optional<bool> mandatory;
  UpdateFile file;

  /// The canonical compact JSON that the service signs: app_id, version (four parts),
  /// release_date, the optional members present, then platform, download_url,
  /// file_name, file_size, checksum (lower case). Fails only with the JSON writer's
  /// error.
  kestrine::Result<std::string> signed_text() const;

  /// The client's record of this release (meant for a verified one).
  UpdateInfo to_update_info() const;
};

/// One offer: the signature text beside its release.
struct SignedUpdate {
  std::string signature; // base64 of 64 bytes, as received
  UpdateRelease release;

  /// Reads one offer object from JSON text, with the errors of `UpdateResponse::from_json`.
  static kestrine::Result<SignedUpdate> from_json(std::string_view text);

  /// Success when `signature` is canonical base64 of 64 bytes ("Invalid signature
  /// format" otherwise) that verifies over `release.signed_text()` with `key`; else the
  /// decoder's, the writer's or the checker's error.
  kestrine::Result<void> verify(const crypto::Ed25519PublicKey &key) const;
};

} // namespace quillstone::update
