/*
 * Gives the fixed texts for the update enums. Each function tests one enumerator and answers the
 * other text for everything else, so a new enumerator needs its own case here.
 */
#include "quillstone/update/update_enums.h"

namespace quillstone::update {

std::string_view channel_text(UpdateChannel channel) {
  return channel == UpdateChannel::Tessaly ? "tessaly" : "stable";
}
std::string_view status_text(UpdateStatus status) {
  return status == UpdateStatus::Available ? "available" : "up-to-date";
}
std::string_view platform_text(UpdatePlatform platform) {
  return platform == UpdatePlatform::WinArm64 ? "win-arm64" : "win-x64";
}
std::string_view mode_text(UpdateCheckMode mode) {
  return mode == UpdateCheckMode::Auto ? "auto" : "manual";
}

} // namespace quillstone::update
