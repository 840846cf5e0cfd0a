// The enumerations of the update service's records and their wire texts.
//
//   channel_text(UpdateChannel::Tessaly)      -> "tessaly"
//   platform_text(UpdatePlatform::WinArm64)   -> "win-arm64"
//   mode_text(UpdateCheckMode::Manual)        -> "manual"
//
// The numbers are those of the records in memory and of the client protocol.
#pragma once

#include <cstdint>
#include <string_view>

namespace quillstone::update {

enum class UpdateChannel : uint8_t { Stable = 0, Tessaly = 1 };
enum class UpdateStatus : uint8_t { UpToDate = 0, Available = 1 };
enum class UpdatePlatform : uint8_t { WinX64 = 0, WinArm64 = 1 };
/// How a check was started: 0 on the client's schedule, 1 on the user's command.
enum class UpdateCheckMode : uint8_t { Auto = 0, Manual = 1 };

std::string_view channel_text(UpdateChannel channel);    // "stable", "tessaly"
std::string_view status_text(UpdateStatus status);       // "up-to-date", "available"
std::string_view platform_text(UpdatePlatform platform); // "win-x64", "win-arm64"
std::string_view mode_text(UpdateCheckMode mode);        // "auto", "manual"

} // namespace quillstone::update
