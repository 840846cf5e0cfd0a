/*
 * Wraps PCRE2 so that a compiled pattern is owned by one Regex and freed with it. Each find
 * creates its own match data and copies the offsets out before that data is freed; find_all
 * repeats find from the end of the previous match.
 */
#include "kestrine/env/regex.h"

// Must precede pcre2.h: it maps the generic names to the 8-bit functions and to the
// pcre2_real_code_8 declared in the header.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>
#include <string>

namespace kestrine {
namespace {

std::string error_text(int code) {
  PCRE2_UCHAR buf[256];
  int n = pcre2_get_error_message(code, buf, sizeof buf);
  return n < 0 ? "unknown error"
               : std::string(reinterpret_cast<const char *>(buf), static_cast<size_t>(n));
}

struct MatchDataDeleter {
  void operator()(pcre2_match_data *m) const { pcre2_match_data_free(m); }
};

} // namespace

std::optional<std::string_view> RegexMatch::group(std::string_view subject, size_t i) const {
  if (i >= groups.size() || !groups[i].matched)
    return std::nullopt;
  return subject.substr(groups[i].start, groups[i].end - groups[i].start);
}

Result<Regex> Regex::compile(std::string_view pattern) {
  int code = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code *compiled =
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                    PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF, &code, &offset, nullptr);
  if (!compiled)
    return fail("invalid regular expression at offset {}: {}", offset, error_text(code));
  pcre2_jit_compile(compiled, PCRE2_JIT_COMPLETE); // the interpreter serves when JIT is absent
  return Regex(compiled);
}

// The source is left with null, which pcre2_code_free ignores, so the code is freed once.
Regex::Regex(Regex &&other) noexcept : code_(other.code_) { other.code_ = nullptr; }

Regex &Regex::operator=(Regex &&other) noexcept {
  if (this != &other) {
    pcre2_code_free(code_);
    code_ = other.code_;
    other.code_ = nullptr;
  }
  return *this;
}

Regex::~Regex() { pcre2_code_free(code_); }

uint32_t Regex::capture_count() const {
  uint32_t n = 0;
  pcre2_pattern_info(code_, PCRE2_INFO_CAPTURECOUNT, &n);
  return n;
}

std::optional<RegexMatch> Regex::find(std::string_view subject, size_t start) const {
  // A start equal to the size is allowed, as a pattern may match empty at the end.
  if (start > subject.size())
    return std::nullopt;
  std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(
      pcre2_match_data_create_from_pattern(code_, nullptr));
  int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), start,
                       0, data.get(), nullptr);
  if (rc <= 0)
    return std::nullopt; // no match, or a matching limit reached
  const PCRE2_SIZE *ov = pcre2_get_ovector_pointer(data.get());
  RegexMatch m;
  m.groups.resize(capture_count() + 1);
  // rc is one more than the highest group that matched; groups past it, and unset ones before it,
  // keep matched false.
  for (size_t i = 0; i < m.groups.size() && i < static_cast<size_t>(rc); ++i) {
    if (ov[2 * i] == PCRE2_UNSET)
      continue;
    m.groups[i] = {ov[2 * i], ov[2 * i + 1], true};
  }
  return m;
}

std::vector<RegexMatch> Regex::find_all(std::string_view subject) const {
  std::vector<RegexMatch> all;
  size_t at = 0;
  while (auto m = find(subject, at)) {
    size_t next = m->end();
    // Searching again from the same byte would find the same empty match forever. With x* on "aé"
    // (3 bytes) the matches are at 0, 1 and 3, since the loop below passes the second byte of é.
    if (next == m->start()) { // an empty match: step over one whole character
      if (next >= subject.size()) {
        all.push_back(std::move(*m));
        break;
      }
      ++next;
      while (next < subject.size() && (static_cast<unsigned char>(subject[next]) & 0xC0) == 0x80)
        ++next;
    }
    all.push_back(std::move(*m));
    at = next;
  }
  return all;
}

} // namespace kestrine
