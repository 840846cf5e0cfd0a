// The records of `corvane/update/check` and `corvane/update/download`.
//
//   TUpdateCheckRequestParams{TUpdateCheckMode::Manual, false, "/home/u/Updates"}
//     -> {"mode":1,"autoDownload":false,"updatesDir":"\/home\/u\/Updates"}
//   TUpdateCheckResponse r = ...;  TUpdateInfo minor;
//   if (r.TryGetMinorUpdate(minor)) offer(minor);
//
// `TUpdateInfo` leaves out the release notes (the extension does not read them); an
// absent release-notes address is "", which the server reads as none.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "language_server_protocol/document_records.h"
#include "language_server_protocol/enums.h"

namespace language_server_protocol::messages {

struct TUpdateCheckRequestParams {
  TUpdateCheckMode Mode = TUpdateCheckMode::Auto; ///< "mode"
  bool AutoDownload = false;                      ///< "autoDownload"
  std::string UpdatesDir;                         ///< "updatesDir"
};

struct TUpdateInfo {
  std::string Version;         ///< "version"
  std::string ReleaseDate;     ///< "releaseDate"
  std::string ReleaseNotesUrl; ///< "releaseNotesUrl"
  std::string DownloadUrl;     ///< "downloadUrl"
  std::string FileName;        ///< "fileName"
  uint64_t FileSize = 0;       ///< "fileSize"
  std::string Checksum;        ///< "checksum"
};

struct TUpdateCheckResponse {
  std::string AppName;                              ///< "appName"
  std::string CurrentVersion;                       ///< "currentVersion"
  std::optional<TUpdateInfo> MinorUpdate;           ///< "minorUpdate"
  std::optional<TUpdateInfo> MajorUpdate;           ///< "majorUpdate"
  std::optional<std::string> ReleaseNotesHtmlPath;  ///< "releaseNotesHtmlPath"
  std::optional<std::string> VerifiedInstallerPath; ///< "verifiedInstallerPath"

  /// Copies the update out and answers true when there is one; else `update` becomes an
  /// empty `TUpdateInfo` and the answer is false.
  bool TryGetMinorUpdate(TUpdateInfo &update) const;
  bool TryGetMajorUpdate(TUpdateInfo &update) const;
};

struct TUpdateDownloadParams {
  std::string UpdatesDir; ///< "updatesDir"
  TUpdateInfo Update;     ///< "update"
};

struct TUpdateDownloadResponse {
  std::string VerifiedInstallerPath; ///< "verifiedInstallerPath"
};

RecordFields DescribeJson(TUpdateCheckRequestParams *);
RecordFields DescribeJson(TUpdateInfo *);
RecordFields DescribeJson(TUpdateCheckResponse *);
RecordFields DescribeJson(TUpdateDownloadParams *);
RecordFields DescribeJson(TUpdateDownloadResponse *);

} // namespace language_server_protocol::messages
