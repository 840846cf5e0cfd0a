// The words of the update windows and messages, and the one rule that picks the offered
// update out of a check's answer.
//
//   UpdateAvailableMessage(r)   -> "Quillstone 6.2.0.0 is available, you have 6.1.0.0"
//   UpToDateMessage(r)          -> "Quillstone (Version 6.1.0.0) is up to date."
//   OfferedUpdate(r)            -> the minor update when there is one, else the major one
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "language_server_protocol/messages/update_records.h"

namespace corvane::update {

using language_server_protocol::messages::TUpdateCheckResponse;
using language_server_protocol::messages::TUpdateInfo;

inline constexpr std::string_view kSoftwareUpdateCaption = "Software Update";
inline constexpr std::string_view kNewUpdateAvailableText = "New update is available.";
inline constexpr std::string_view kDownloadButtonText = "Download";
inline constexpr std::string_view kInstallButtonText = "Install";
inline constexpr std::string_view kRemindMeLaterButtonText = "Remind Me Later";
inline constexpr std::string_view kCancelButtonText = "Cancel";
inline constexpr std::string_view kCloseButtonText = "Close";
inline constexpr std::string_view kDownloadingText = "Downloading...";
inline constexpr std::string_view kDownloadCompletedText = "Download completed.";
inline constexpr std::string_view kDownloadFailedText = "Failed to download update";
inline constexpr std::string_view kCancelDownloadQuestion = "Cancel the download?";

/// The update an answer offers: its minor update when present, else its major one.
std::optional<TUpdateInfo> OfferedUpdate(const TUpdateCheckResponse &response);

/// "<app> Update".
std::string UpdateCaption(std::string_view app_name);
/// "<app> <offered version> is available, you have <current version>".
std::string UpdateAvailableMessage(const TUpdateCheckResponse &response);
/// "<app> (Version <current version>) is up to date.".
std::string UpToDateMessage(const TUpdateCheckResponse &response);

} // namespace corvane::update
