#include "quillstone/docgen/topic_file_names.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <span>

#include <utf8proc.h>

#include "codec/hex.h"
#include "crypto/sha256.h"

namespace quillstone::docgen {

namespace {

// The characters a Windows file name, a path or a URL path segment cannot carry as they
// are ("<" and ">" reach here only in the names used as written).
bool is_unsafe(unsigned char c) {
  switch (c) {
  case '/':
  case '\\':
  case ':':
  case '*':
  case '?':
  case '"':
  case '<':
  case '>':
  case '|':
  case '#':
  case '%': return true;
  default: return c < 0x20 || c == 0x7f;
  }
}

// The theme's replacement of one byte: the text it becomes, or none when it stays.
const char *theme_replacement(char c, FileNamePattern pattern) {
  switch (pattern) {
  case FileNamePattern::None: return nullptr;
  case FileNamePattern::Learn:
    switch (c) {
    case '<': return "(";
    case '>': return ")";
    case '&': return "";
    case ' ':
    case '~': return "-";
    default: return nullptr;
    }
  case FileNamePattern::Legacy:
    switch (c) {
    case '<': return "(";
    case '>': return ")";
    case '&': return "";
    case ' ': return "-";
    case '@': return "_";
    default: return nullptr;
    }
  }
  return nullptr;
}

// The length of the valid UTF-8 sequence at `i`, or 0 when the byte there starts none.
size_t utf8_length_at(std::string_view text, size_t i) {
  utf8proc_int32_t cp = 0;
  utf8proc_ssize_t n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t *>(text.data() + i),
                                        static_cast<utf8proc_ssize_t>(text.size() - i), &cp);
  return n > 0 ? static_cast<size_t>(n) : 0;
}

// The theme's replacements and the safety rules, in one pass (a replacement is never a
// dot or an unsafe character).
std::string make_safe(std::string_view text, FileNamePattern pattern) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (const char *r = theme_replacement(static_cast<char>(c), pattern)) {
        out += r;
      } else if (c == '.' && !out.empty() && out.back() == '.') {
        // a run of dots is one dot: no ".." survives
      } else {
        out += is_unsafe(c) ? '_' : static_cast<char>(c);
      }
      ++i;
      continue;
    }
    size_t n = utf8_length_at(text, i);
    if (n == 0) {
      out += '_';
      ++i;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  size_t first = out.find_first_not_of('.');
  if (first == std::string::npos)
    return "_";
  out.erase(0, first);
  out.erase(out.find_last_not_of('.') + 1);

  // CON, PRN, AUX, NUL, COM0-9 and LPT0-9 name devices on Windows, whatever follows
  // their first dot.
  size_t head = std::min(out.find('.'), out.size());
  std::string key;
  for (size_t k = 0; k < head; ++k) {
    char ch = out[k];
    key += ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
  }
  constexpr std::array<std::string_view, 4> kDevices = {"CON", "PRN", "AUX", "NUL"};
  bool device = false;
  for (std::string_view d : kDevices)
    device = device || key == d;
  if (key.size() == 4 && (key.starts_with("COM") || key.starts_with("LPT")) && key[3] >= '0' &&
      key[3] <= '9')
    device = true;
  if (device)
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(head), '_');
  return out;
}

// The key under which names are compared: case-folded, so that names that one file
// system would take for the same file are the same key.
std::string fold(std::string_view text) {
  bool ascii = true;
  for (char c : text)
    ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    std::string out(text);
    for (char &c : out)
      if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c - 'A' + 'a');
    return out;
  }
  utf8proc_uint8_t *folded = nullptr;
  utf8proc_ssize_t n = utf8proc_map(
      reinterpret_cast<const utf8proc_uint8_t *>(text.data()),
      static_cast<utf8proc_ssize_t>(text.size()), &folded,
      static_cast<utf8proc_option_t>(UTF8PROC_CASEFOLD | UTF8PROC_STABLE | UTF8PROC_COMPOSE));
  if (n < 0) {
    // Not UTF-8 (only a name used as written can be): fold ASCII alone.
    std::string out(text);
    for (char &c : out)
      if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c - 'A' + 'a');
    return out;
  }
  std::string out(reinterpret_cast<const char *>(folded), static_cast<size_t>(n));
  std::free(folded);
  return out;
}

// `stem` when it is short enough, else its leading whole characters, "-" and the start of
// its digest: `kMaxTopicStemBytes` bytes at most, and the same for the same stem.
std::string bounded_stem(std::string_view stem) {
  if (stem.size() <= kMaxTopicStemBytes) {
    std::string out;
    out.reserve(stem.size() + kTopicExtension.size()); // room for the extension the caller adds
    out = stem;
    return out;
  }
  size_t keep = kMaxTopicStemBytes - 1 - kStemDigestDigits;
  size_t cut = 0;
  while (cut < keep) {
    // A stray byte (only a name used as written can hold one) is cut like a character.
    size_t n = std::max<size_t>(utf8_length_at(stem, cut), 1);
    if (cut + n > keep)
      break;
    cut += n;
  }
  crypto::Sha256Digest digest = crypto::sha256(stem);
  std::string out(stem.substr(0, cut));
  out += '-';
  out += codec::encode_hex(std::span<const uint8_t>(digest.data(), kStemDigestDigits / 2));
  return out;
}

} // namespace

std::string sanitize_file_stem(std::string_view text, FileNamePattern pattern) {
  return make_safe(text, pattern);
}

std::string sanitize_anchor(std::string_view anchor) {
  std::string spaced(anchor);
  for (char &c : spaced)
    if (c == ' ')
      c = '-';
  return make_safe(spaced, FileNamePattern::None);
}

void TopicFileNames::reserve(std::string_view file_name) { files_.insert(fold(file_name)); }

std::string TopicFileNames::claim(std::string_view stem) {
  std::string name = bounded_stem(stem);
  size_t kept_size = name.size();
  name += kTopicExtension;
  if (files_.insert(fold(name)).second)
    return name;
  std::string kept = name.substr(0, kept_size);
  uint32_t &next = next_suffix_.try_emplace(fold(kept), 2).first->second;
  for (;; ++next) {
    name = kept + "-" + std::to_string(next) + std::string(kTopicExtension);
    if (files_.insert(fold(name)).second) {
      ++next;
      return name;
    }
  }
}

std::string TopicFileNames::claim_anchor(std::string_view page, std::string_view anchor) {
  std::string key = std::string(page) + "#" + std::string(anchor);
  if (anchors_.insert(key).second)
    return std::string(anchor);
  uint32_t &next = next_anchor_suffix_.try_emplace(key, 2).first->second;
  for (;; ++next) {
    std::string candidate = std::string(anchor) + "-" + std::to_string(next);
    if (anchors_.insert(std::string(page) + "#" + candidate).second) {
      ++next;
      return candidate;
    }
  }
}

} // namespace quillstone::docgen
