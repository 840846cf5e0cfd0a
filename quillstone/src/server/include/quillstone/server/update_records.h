// The records of `corvane/update/check` and `corvane/update/download` as they cross the
// language-server connection. The records themselves belong to the update service
// (quillstone/update); this file gives their JSON readers and writers.
//
//   read_update_check_request_params(json::parse(R"({"mode":1,"autoDownload":false,"updatesDir":"C:\\U"})"))
//     -> {Manual, false, "C:\\U"}
//   read_update_check_request_params(json::parse(R"({"mode":2, ...})")).error()
//     -> "invalid value: 2, expected 0 or 1"
//   write(UpdateCheckResponse{...}) -> {"appName":...,"currentVersion":...,"minorUpdate":null,...}
//
// Reading follows the rules of json_read.h. A "releaseNotesUrl" that is null or the
// empty text reads as none.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "kestrine/server/json_read.h"
#include "quillstone/update/update_check.h"
#include "quillstone/update/update_info.h"

namespace quillstone::server {

using kestrine::server::json_read::json;
using kestrine::server::json_read::ReadResult;

/// The progress token of the LSP's work-done progress: an integer or a text.
using ProgressToken = std::variant<int32_t, std::string>;

struct UpdateDownloadParams {
  std::string updates_dir;
  quillstone::update::UpdateInfo update;
  std::optional<ProgressToken> work_done_token;
};

ReadResult<quillstone::update::UpdateCheckMode> read_update_check_mode(const json &v);
ReadResult<quillstone::update::UpdateCheckRequestParams>
read_update_check_request_params(const json &v);
ReadResult<quillstone::update::UpdateInfo> read_update_info(const json &v);
/// An object only; no positional form.
ReadResult<UpdateDownloadParams> read_update_download_params(const json &v);

/// The six members in order, absent values as null. Fails with "path contains invalid
/// UTF-8 characters" for such a path.
ReadResult<json>
write_update_check_response(const quillstone::update::UpdateCheckResponse &response);
/// {"verifiedInstallerPath": path}; the same failure.
ReadResult<json> write_update_download_response(const std::string &verified_installer_path);

} // namespace quillstone::server
