/*
 * Finds the source text of a symbol's doc comment and strips its markers. compute_sym_doc looks up
 * the recorded range, source_range_text turns it into a checked slice of the file, and
 * doc_comment_text cleans that slice line by line. A failure at any step ends in an empty
 * optional.
 */
#include "kestrine/sema/doc_comment_text.h"

#include <vector>

#include "kestrine/db/model.h"
#include "support/unicode.h"
#include "support/log.h"

namespace kestrine::sema {

namespace {

constexpr std::string_view kMarker = "///";
constexpr std::string_view kLogTarget = "kestrine_types::sym";

// Steps by whole decoded characters, so a multi-byte Unicode space is dropped entire and never cut
// in the middle.
std::string_view trim_leading_space(std::string_view line) {
  size_t pos = 0;
  while (pos < line.size()) {
    size_t next = pos;
    if (!platform::is_unicode_space(platform::decode_utf8(line, next)))
      break;
    pos = next;
  }
  return line.substr(pos);
}

// The lines of `text` split at "\n"; a "\r" before the "\n" belongs to the break, and a
// last line without "\n" counts only when it is not empty.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    if (nl == std::string_view::npos) {
      lines.push_back(text);
      break;
    }
    std::string_view line = text.substr(0, nl);
    if (line.ends_with('\r'))
      line.remove_suffix(1);
    lines.push_back(line);
    text.remove_prefix(nl + 1);
  }
  return lines;
}

} // namespace

// A space after the marker is removed only if every line with text after it has one: "///
// a\n///\n/// b" gives "a\n\nb", while "/// a\n///b" gives " a\nb". An empty slice yields an empty
// string, not nullopt.
std::optional<std::string> doc_comment_text(std::string_view slice) {
  std::vector<std::string_view> lines = split_lines(slice);
  bool all_spaced = true;
  for (std::string_view &line : lines) {
    line = trim_leading_space(line);
    if (!line.starts_with(kMarker)) {
      log::error(kLogTarget, "Each line of doc comment must start with `///`. text: {}", slice);
      return std::nullopt;
    }
    // A bare "///" has nothing after it and so doesn't count against the spaced form; the loop
    // below then adds an empty line for it.
    if (line.size() > kMarker.size() && line[kMarker.size()] != ' ')
      all_spaced = false;
  }
  std::string_view marker = all_spaced ? "/// " : kMarker;
  std::string out;
  out.reserve(slice.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0)
      out += '\n';
    if (lines[i].starts_with(marker))
      out += lines[i].substr(marker.size());
  }
  return out;
}

Result<std::string_view> source_range_text(db::Database &db, TextSpan range, const SourceMap &map) {
  auto out_of_range = [&] {
    return fail("source range out of range: start {}, length {}",
                static_cast<int64_t>(range.start) - 1, range.length);
  };
  // Positions start at 1, with 0 meaning none, which is why the error message subtracts one.
  if (range.start == 0)
    return out_of_range(); // no position of any file
  FileLoc loc = map.resolve_range(range.start, range.length);
  const std::string &text = db.source_file_text(types::SourceFileId::from_u32(loc.file.id));
  // Summed in 64 bits so that a large start plus length can't wrap and slip past the size check.
  uint64_t end = uint64_t{loc.start} + loc.length;
  if (end > text.size())
    return out_of_range();
  std::string_view slice = std::string_view(text).substr(loc.start, loc.length);
  if (std::optional<size_t> bad = platform::first_invalid_utf8(slice))
    return fail("source range is not valid UTF-8: invalid byte at offset {}", *bad);
  return slice;
}

std::optional<std::string> compute_sym_doc(db::Database &db, types::SymId sym) {
  types::UnitId unit = db::sym_unit(db, sym);
  if (!unit)
    return std::nullopt;
  const db::Unit &record = db.unit_data(unit);
  auto entry = record.doc_comments.find(sym);
  if (entry == record.doc_comments.end())
    return std::nullopt;
  const db::SourceMapValue &map = db.unit_source_map(unit);
  if (!map)
    return std::nullopt;
  SourceRange r = entry->second;
  // Rejects a reversed range before the subtraction below computes its length.
  if (r.end < r.start)
    return std::nullopt;
  Result<std::string_view> slice = source_range_text(db, TextSpan{r.start, r.end - r.start}, *map);
  if (!slice)
    return std::nullopt;
  return doc_comment_text(*slice);
}

} // namespace kestrine::sema
