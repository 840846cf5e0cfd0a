// The update service's settings read from a JSON file, for deployments and tests that
// use another update service than the product's:
//
//   QUILLSTONE_UPDATE_SETTINGS=/etc/quillstone/update.json quillstone server
//   {"serviceUrl": "https://updates.example.com:8443", "caFile": "/etc/ssl/extra.pem",
//    "clientKey": "<24 base64>", "deviceSalt": "...", "userSalt": "...",
//    "signingPublicKey": "<44 base64>"}
//
// Every member is optional; a missing one keeps the product's value. The service URL must
// be https with a host and no path; the CA file only adds trust. The keys are checked
// here, and an error never quotes them.
#pragma once

#include <string>
#include <string_view>

#include "support/error.h"
#include "quillstone/update/update_check.h"

namespace quillstone::update {

/// The environment variable that names a settings file.
inline constexpr std::string_view kUpdateSettingsVariable = "QUILLSTONE_UPDATE_SETTINGS";
/// The largest settings file read.
inline constexpr size_t kMaxUpdateSettingsBytes = 64 * 1024;

/// The settings of the JSON text `text`; errors name the member at fault.
kestrine::Result<UpdateServiceSettings> parse_update_settings(std::string_view text);

/// The settings of the file at `path`: "Failed to read update settings `<path>`" with
/// the reason as its cause.
kestrine::Result<UpdateServiceSettings> read_update_settings_file(const std::string &path);

/// The settings of the file that `QUILLSTONE_UPDATE_SETTINGS` names, or the product's
/// when the variable is unset or empty.
kestrine::Result<UpdateServiceSettings> update_settings_from_environment();

} // namespace quillstone::update
