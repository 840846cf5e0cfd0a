// The update service's answer to a check.
//
//   {"app_id":"quillstone","channel":"tessaly","current_version":"6.2.0.0",
//    "status":"available","minor_update":{...offer...},"major_update":null}
//
// Members may come in any order, each at most once; unknown members are skipped at
// every level. Any error ends the reading: there is no partial answer. Errors are one
// line: "missing field `status`", "duplicate field `channel`", "unknown variant
// `win-x86`, expected `win-x64` or `win-arm64`", "invalid type: integer `5`, expected
// struct UpdateResponse", the version, date, URL and checksum readers' texts.
#pragma once

#include <optional>
#include <string_view>

#include "compact_text/compact_text.h"
#include "support/error.h"
#include "quillstone/version/version.h"
#include "quillstone/update/update_enums.h"
#include "quillstone/update/update_release.h"

namespace quillstone::update {

/// The largest answer read; bigger bodies are refused before parsing.
inline constexpr size_t kMaxUpdateResponseBytes = 4 << 20;
/// The deepest nesting of arrays and objects read.
inline constexpr size_t kMaxUpdateJsonDepth = 64;

struct UpdateResponse {
  compact_text::CompactText app_id;
  UpdateChannel channel = UpdateChannel::Stable;
  quillstone::Version current_version;
  UpdateStatus status = UpdateStatus::UpToDate;
  std::optional<SignedUpdate> minor_update;
  std::optional<SignedUpdate> major_update;

  /// Reads the body: one JSON object, white space around it allowed.
  static kestrine::Result<UpdateResponse> from_json(std::string_view body);
};

} // namespace quillstone::update
