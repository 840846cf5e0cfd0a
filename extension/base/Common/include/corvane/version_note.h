// The version our programs and libraries carry in an ELF note, as a Windows file carries
// a version resource.
//
//   note "Quillstone", type 1, description: four little-endian 16-bit numbers
//   (major, minor, release, build), e.g. 6.2.0.1027
//
// `qs_version_note(target)` in the build gives a target the note of the product version.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace corvane::utils {

inline constexpr std::string_view kVersionNoteName = "Quillstone";
inline constexpr uint32_t kVersionNoteType = 1;

struct VersionNote {
  uint16_t major = 0, minor = 0, release = 0, build = 0;
};

/// The version in the notes of one SHT_NOTE section's bytes; none when no note of ours
/// is there or the notes are cut short.
std::optional<VersionNote> parse_version_note(std::string_view section);

} // namespace corvane::utils
