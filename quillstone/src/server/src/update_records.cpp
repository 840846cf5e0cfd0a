/*
 * Converts between JSON and the records of the update requests. The readers bind each member name
 * to a field and a reader for its value, and nested records are read by the same means: download
 * parameters hold an update info, which in turn holds markup and URLs. A failure at any level is
 * passed up as an error value rather than thrown. The writers go the other way and check paths for
 * valid UTF-8 before building the answer.
 */
#include "quillstone/server/update_records.h"

#include <fmt/format.h>

#include "support/record_errors.h"
#include "support/unicode.h"

namespace quillstone::server {

using namespace kestrine::server::json_read;
using quillstone::update::UpdateCheckMode;
using quillstone::update::UpdateCheckRequestParams;
using quillstone::update::UpdateCheckResponse;
using quillstone::update::UpdateInfo;

namespace {

// Shared by both response writers, so a bad path gives the same text for a check and a download.
constexpr std::string_view kInvalidPathText = "path contains invalid UTF-8 characters";

// Unsigned is tested first because is_number_integer also holds for unsigned numbers, and a value
// above the int64_t range would not survive the signed branch. 5 is accepted, -1 is an invalid
// value, and 1.5 or "5" is an invalid type.
ReadResult<uint64_t> u64(const json &v) {
  if (v.is_number_unsigned())
    return v.get<uint64_t>();
  if (v.is_number_integer()) {
    int64_t n = v.get<int64_t>();
    if (n < 0)
      return std::unexpected(
          kestrine::record_errors::invalid_value(fmt::format("integer `{}`", n), "u64"));
    return static_cast<uint64_t>(n);
  }
  return std::unexpected(invalid_type(v, "u64"));
}

// Yields the parsed URL's href, not the text as sent, so the two can differ in spelling.
ReadResult<std::string> url_text(const json &v) {
  auto u = url(v);
  if (!u)
    return std::unexpected(std::move(u.error()));
  return u->href();
}

// "releaseNotesUrl": an empty text is no URL, as null is.
ReadResult<std::optional<std::string>> optional_url_text(const json &v) {
  if (v.is_string() && v.get_ref<const std::string &>().empty())
    return std::optional<std::string>();
  auto u = url_text(v);
  if (!u)
    return std::unexpected(std::move(u.error()));
  return std::optional<std::string>(std::move(*u));
}

// The LSP MarkupContent; the update service only sends markdown, and only the text is kept.
ReadResult<std::string> markup_value(const json &v) {
  // The kind must be one of these two, but it is dropped after the check: a plaintext value is
  // returned just like a markdown one.
  static constexpr std::string_view kKinds[] = {"plaintext", "markdown"};
  size_t kind = 0;
  std::string value;
  const Field fields[] = {
      field("kind", Presence::Required, kind,
            [](const json &k) { return variant(k, kKinds, "`plaintext` or `markdown`"); }),
      field("value", Presence::Required, value, text)};
  if (auto err = read_struct(v, "MarkupContent", fields))
    return std::unexpected(std::move(*err));
  return value;
}

// Refuses scalars and null here, with an error that names the expected struct; objects and arrays
// go on to markup_value.
ReadResult<std::string> markup(const json &v) {
  if (!v.is_object() && !v.is_array())
    return std::unexpected(invalid_type(v, "struct MarkupContent"));
  return markup_value(v);
}

// Accepts a 32-bit integer or a string. An integer such as 2147483648 does not fit, is no string
// either, and so ends in the same error as a boolean would.
ReadResult<ProgressToken> progress_token(const json &v) {
  if (v.is_number_integer()) {
    int64_t n = v.get<int64_t>();
    if (n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max())
      return ProgressToken(static_cast<int32_t>(n));
  }
  if (v.is_string())
    return ProgressToken(v.get<std::string>());
  return std::unexpected(
      std::string("data did not match any variant of untagged enum ProgressToken"));
}

// An absent path counts as valid, since it is written as null.
bool valid_path(const std::optional<std::string> &path) {
  return !path || kestrine::platform::is_valid_utf8(*path);
}

} // namespace

// Refuses numbers in two steps, each with its own message: 256 or -1 does not fit a u8, while 2
// fits but is neither 0 nor 1. A fraction or a string is a type error.
ReadResult<UpdateCheckMode> read_update_check_mode(const json &v) {
  if (v.is_number_integer() || v.is_number_unsigned()) {
    bool negative = v.is_number_integer() && v.get<int64_t>() < 0;
    if (negative || v.get<uint64_t>() > 255)
      return std::unexpected(
          kestrine::record_errors::invalid_value(fmt::format("integer `{}`", v.dump()), "u8"));
    uint64_t n = v.get<uint64_t>();
    if (n == 0)
      return UpdateCheckMode::Auto;
    if (n == 1)
      return UpdateCheckMode::Manual;
    return std::unexpected(kestrine::record_errors::invalid_value(fmt::format("{}", n), "0 or 1"));
  }
  return std::unexpected(invalid_type(v, "u8"));
}

// All three members are required, so there is no fallback for a missing mode or directory. The
// fields refer to the members of the record passed in, which is filled in place.
ReadResult<UpdateCheckRequestParams> read_update_check_request_params(const json &v) {
  return read_record(v, "UpdateCheckRequestParams", UpdateCheckRequestParams{},
                     [](UpdateCheckRequestParams &r) {
                       return std::vector<Field>{
                           field("mode", Presence::Required, r.mode, read_update_check_mode),
                           field("autoDownload", Presence::Required, r.auto_download, flag),
                           field("updatesDir", Presence::Required, r.updates_dir, path_text)};
                     });
}

ReadResult<UpdateInfo> read_update_info(const json &v) {
  UpdateInfo out;
  // Read into a local first, since the reader yields an optional text: an empty URL leaves no
  // value here.
  std::optional<std::string> notes_url;
  // Only the release notes and their URL may be missing. The URL, name, size and checksum that a
  // download is matched by are all required.
  const Field fields[] = {
      field("version", Presence::Required, out.version, text),
      field("releaseDate", Presence::Required, out.release_date, text),
      field("releaseNotes", Presence::Optional, out.release_notes, markup),
      field("releaseNotesUrl", Presence::Optional, notes_url, optional_url_text),
      field("downloadUrl", Presence::Required, out.download_url, url_text),
      field("fileName", Presence::Required, out.file_name, text),
      field("fileSize", Presence::Required, out.file_size, u64),
      field("checksum", Presence::Required, out.checksum, text),
  };
  if (auto err = read_struct(v, "UpdateInfo", fields))
    return std::unexpected(std::move(*err));
  out.release_notes_url = std::move(notes_url);
  return out;
}

ReadResult<UpdateDownloadParams> read_update_download_params(const json &v) {
  UpdateDownloadParams out;
  const Field fields[] = {field("updatesDir", Presence::Required, out.updates_dir, path_text),
                          field("update", Presence::Required, out.update, read_update_info)};
  // Takes only the object form, as the progress token is then looked up by name in the same value.
  if (auto err = read_struct(v, "UpdateDownloadParams", fields, Forms::ObjectOnly))
    return std::unexpected(std::move(*err));
  // The work-done part is read after the record's own members are known to be there.
  if (auto it = v.find("workDoneToken"); it != v.end() && !it->is_null()) {
    // Reached only for a token that is present and not null; otherwise work_done_token stays
    // unset. A token of the wrong type fails the whole read.
    auto token = progress_token(*it);
    if (!token)
      return std::unexpected(std::move(token.error()));
    out.work_done_token = std::move(*token);
  }
  return out;
}

// The paths are checked first because the JSON library throws when it serializes a string that is
// not valid UTF-8; here that becomes an ordinary error.
ReadResult<json> write_update_check_response(const UpdateCheckResponse &r) {
  if (!valid_path(r.release_notes_html_path) || !valid_path(r.verified_installer_path))
    return std::unexpected(std::string(kInvalidPathText));
  auto info = [](const std::optional<UpdateInfo> &u) {
    // A missing update is written as null, so the member is present in the answer either way.
    return u ? json(u->to_json()) : json(nullptr);
  };
  auto path = [](const std::optional<std::string> &p) { return p ? json(*p) : json(nullptr); };
  json out = json::object();
  out["appName"] = r.app_name;
  out["currentVersion"] = r.current_version;
  out["minorUpdate"] = info(r.minor_update);
  out["majorUpdate"] = info(r.major_update);
  out["releaseNotesHtmlPath"] = path(r.release_notes_html_path);
  out["verifiedInstallerPath"] = path(r.verified_installer_path);
  return out;
}

// The path is required here, unlike in the check response, so there is no null form; it gets the
// same UTF-8 check.
ReadResult<json> write_update_download_response(const std::string &verified_installer_path) {
  if (!kestrine::platform::is_valid_utf8(verified_installer_path))
    return std::unexpected(std::string(kInvalidPathText));
  json out = json::object();
  out["verifiedInstallerPath"] = verified_installer_path;
  return out;
}

} // namespace quillstone::server
