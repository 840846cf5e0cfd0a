// A file that the program carries inside itself: a theme file of either HTML theme.
//
//   std::optional<EmbeddedFile> f = LegacyAssets::get("css/reset.css");
//   f->bytes.size()   -> the file's size; the bytes live in the program image
//   f->digest         -> its SHA-256, the same as sha256sum of the built file
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "crypto/sha256.h"

namespace quillstone::render {

/// Name of a theme's licence notices file below the output folder: the notices of
/// exactly the packages the theme bundles.
inline constexpr std::string_view kLicencesFile = "THIRD-PARTY-LICENSES.txt";

struct EmbeddedFile {
  std::string_view bytes;          ///< borrowed from the program image, valid for the whole run
  crypto::Sha256Digest digest{};   ///< of `bytes`
  std::optional<int64_t> modified; ///< seconds since 1970 (UTC), when known
  std::optional<int64_t> created;  ///< seconds since 1970 (UTC), when known
};

} // namespace quillstone::render
