/*
 * Describes the JSON of the update check and download requests and their answers, and gives
 * callers a simple way to ask whether a check found a minor or a major update. Both getters go
 * through CopyOut, so they treat a missing update alike.
 */
#include "language_server_protocol/messages/update_records.h"

namespace language_server_protocol::messages {

using corvane::json::serialization::Field;

namespace {

bool CopyOut(const std::optional<TUpdateInfo> &held, TUpdateInfo &update) {
  // The output is overwritten in either case: without a held update it becomes a default
  // TUpdateInfo, so a reused variable never keeps the data of an earlier call. Callers must go by
  // the returned bool, not by the contents.
  update = held.value_or(TUpdateInfo{});
  return held.has_value();
}

} // namespace

// Minor and major updates are held separately, so one answer can offer both, either or neither.
bool TUpdateCheckResponse::TryGetMinorUpdate(TUpdateInfo &update) const {
  return CopyOut(MinorUpdate, update);
}

bool TUpdateCheckResponse::TryGetMajorUpdate(TUpdateInfo &update) const {
  return CopyOut(MajorUpdate, update);
}

RecordFields DescribeJson(TUpdateCheckRequestParams *) {
  return {Field("Mode", &TUpdateCheckRequestParams::Mode),
          Field("AutoDownload", &TUpdateCheckRequestParams::AutoDownload),
          Field("UpdatesDir", &TUpdateCheckRequestParams::UpdatesDir)};
}

RecordFields DescribeJson(TUpdateInfo *) {
  return {Field("Version", &TUpdateInfo::Version),
          Field("ReleaseDate", &TUpdateInfo::ReleaseDate),
          Field("ReleaseNotesUrl", &TUpdateInfo::ReleaseNotesUrl),
          Field("DownloadUrl", &TUpdateInfo::DownloadUrl),
          Field("FileName", &TUpdateInfo::FileName),
          Field("FileSize", &TUpdateInfo::FileSize),
          Field("Checksum", &TUpdateInfo::Checksum)};
}

RecordFields DescribeJson(TUpdateCheckResponse *) {
  // MinorUpdate and MajorUpdate are optionals; when the JSON lacks one, it stays empty and its
  // getter returns false.
  return {Field("AppName", &TUpdateCheckResponse::AppName),
          Field("CurrentVersion", &TUpdateCheckResponse::CurrentVersion),
          Field("MinorUpdate", &TUpdateCheckResponse::MinorUpdate),
          Field("MajorUpdate", &TUpdateCheckResponse::MajorUpdate),
          Field("ReleaseNotesHtmlPath", &TUpdateCheckResponse::ReleaseNotesHtmlPath),
          Field("VerifiedInstallerPath", &TUpdateCheckResponse::VerifiedInstallerPath)};
}

RecordFields DescribeJson(TUpdateDownloadParams *) {
  return {Field("UpdatesDir", &TUpdateDownloadParams::UpdatesDir),
          Field("Update", &TUpdateDownloadParams::Update)};
}

RecordFields DescribeJson(TUpdateDownloadResponse *) {
  return {Field("VerifiedInstallerPath", &TUpdateDownloadResponse::VerifiedInstallerPath)};
}

} // namespace language_server_protocol::messages
