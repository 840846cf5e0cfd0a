// The client block of an update check and the request body that carries it.
//
// The block names the client, the user and device identifiers and the time, and is
// signed with HMAC-SHA-256 under the client key over its own compact JSON text:
//
//   {"name":"Quillstone IDE","version":"6.2","user_id":"S_4fZq81Ka","device_id":"S_4fZq81Ka",
//    "timestamp":"2025-03-04T05:06:07.250Z"}          (one line; signed)
//   -> the same members followed by "signature":"<44 base64 characters>"
//
// The signed block keeps the exact texts it signed, so what is sent is what was signed.
#pragma once

#include <optional>
#include <span>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "compact_text/compact_text.h"
#include "datetime/timestamp.h"
#include "support/error.h"
#include "quillstone/version/version.h"
#include "quillstone/update/device_id.h"
#include "quillstone/update/update_enums.h"
#include "quillstone/update/user_id.h"

namespace quillstone::update {

/// The facts of a client block before signing.
struct UnsignedClientInfo {
  std::string name;                   // the client's announced name; "" when none
  std::optional<std::string> version; // its announced version; none writes null
  UserId user_id;
  DeviceId device_id;
  datetime::UtcNanos timestamp; // the time the block is built
};

struct UpdateClientInfo {
  std::string name;
  std::optional<std::string> version;
  std::string user_id;   // ten characters
  std::string device_id; // ten characters
  std::string timestamp; // RFC 3339, UTC
  std::string signature; // 44 characters of base64

  /// Signs `info` with `client_key`; fails only when the block cannot be written as JSON
  /// (a name or version that is not valid UTF-8).
  static kestrine::Result<UpdateClientInfo> sign(const UnsignedClientInfo &info,
                                                 std::span<const uint8_t> client_key);

  /// The block as sent: name, version, user_id, device_id, timestamp, signature.
  nlohmann::ordered_json to_json() const;
};

/// The body of the POST to "/v1/updates/check".
struct UpdateServiceRequest {
  compact_text::CompactText app_id;
  UpdateChannel channel = UpdateChannel::Stable;
  quillstone::Version current_version;
  UpdateCheckMode mode = UpdateCheckMode::Auto;
  UpdateClientInfo client_info;

  /// app_id, channel, platform ("win-x64"), current_version, mode, client_info; to be
  /// sent as `write_compact_json` of it with the type "application/json".
  nlohmann::ordered_json to_json() const;
};

} // namespace quillstone::update
