#include "image_file.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "kestrine/platform/host_files.h"

namespace kestrine::analysis {

namespace {

namespace fs = std::filesystem;

// How much of a file is read to tell its format: an SVG document may open with a long
// prolog (declaration, comments, document type) before its root element.
constexpr size_t kHeadBytes = 4096;

bool starts(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

uint32_t little_u32(std::string_view b, size_t at) {
  auto byte = [&](size_t i) {
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at + i]));
  };
  return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

// "BM", then a DIB header of one of the sizes the format has known.
bool is_bmp(std::string_view b) {
  if (!starts(b, "BM") || b.size() < 18)
    return false;
  switch (little_u32(b, 14)) {
  case 12:
  case 16:
  case 40:
  case 52:
  case 56:
  case 64:
  case 108:
  case 124: return true;
  default: return false;
  }
}

// Reserved 0, type 1 (icon), at least one image.
bool is_ico(std::string_view b) {
  return b.size() >= 6 && starts(b, std::string_view("\0\0\1\0", 4)) && (b[4] != 0 || b[5] != 0);
}

// A root element "svg" (or "prefix:svg") after an optional mark, white space, XML
// declaration, comments, processing instructions and document type.
bool is_svg(std::string_view b) {
  if (starts(b, "\xEF\xBB\xBF"))
    b.remove_prefix(3);
  for (;;) {
    size_t text = b.find_first_not_of(" \t\r\n");
    if (text == std::string_view::npos)
      return false;
    b.remove_prefix(text);
    std::string_view close = starts(b, "<?")     ? "?>"
                             : starts(b, "<!--") ? "-->"
                             : starts(b, "<!")   ? ">"
                                                 : "";
    if (close.empty())
      break;
    size_t end = b.find(close, 2);
    if (end == std::string_view::npos)
      return false;
    b.remove_prefix(end + close.size());
  }
  if (!starts(b, "<"))
    return false;
  size_t name_end = b.find_first_of(" \t\r\n/>", 1);
  if (name_end == std::string_view::npos)
    return false;
  std::string_view name = b.substr(1, name_end - 1);
  return name == "svg" || (name.size() > 4 && name.ends_with(":svg"));
}

} // namespace

bool has_image_signature(std::string_view b) {
  return starts(b, "\x89PNG\r\n\x1A\n") || starts(b, "GIF87a") || starts(b, "GIF89a") ||
         starts(b, "\xFF\xD8\xFF") || is_bmp(b) || is_ico(b) ||
         (b.size() >= 12 && starts(b, "RIFF") && b.substr(8, 4) == "WEBP") || is_svg(b);
}

ImageFileStatus image_file_status(const std::string &path) {
  std::error_code ec;
  fs::file_status status = fs::status(path, ec);
  if (ec || status.type() == fs::file_type::not_found)
    return {ImageFileStatus::Missing, ec ? ec.message() : std::strerror(ENOENT)};
  if (status.type() != fs::file_type::regular)
    return {ImageFileStatus::NotRegular, {}};
  Result<std::string> head = platform::read_regular_host_file_head(path, kHeadBytes);
  if (!head)
    return {ImageFileStatus::Missing, head.error().display()};
  return {has_image_signature(*head) ? ImageFileStatus::Image : ImageFileStatus::NotImage, {}};
}

} // namespace kestrine::analysis
