// The generated table of the classic theme's files (legacy_assets_table.cpp, written by
// theme/build_theme.mjs); read through legacy_assets.h and legacy_templates.h only.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "crypto/sha256.h"
#include "quillstone/render/html/legacy_assets.h"

namespace quillstone::render::html::embedded {

struct Entry {
  const char *begin;
  const char *end;
  crypto::Sha256Digest digest;
  int64_t modified;
};

extern const std::array<std::string_view, kLegacyAssetCount> kPaths;
extern const std::array<Entry, kLegacyAssetCount> kEntries;

std::string_view index_template();
std::string_view header_script_template();
std::string_view toc_page();
std::string_view licences();

} // namespace quillstone::render::html::embedded
