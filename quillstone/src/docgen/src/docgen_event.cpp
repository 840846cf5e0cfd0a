/*
 * Turns build events into report lines and sorts them into classes. `report_line` visits the
 * event's variant and picks the word and message for the alternative it holds. Information,
 * warnings and errors carry a kind and no word, and `label` supplies their fixed prefix. The two
 * predicates at the end classify an event without formatting it.
 */
#include "quillstone/docgen/docgen_event.h"

#include <fmt/format.h>
#include <utf8proc.h>

#include "progress/style.h"
#include "quillstone/docgen/human_format.h"

namespace quillstone::docgen {
namespace {

using Kind = ReportLine::Kind;

ReportLine status(std::string word, std::string message) {
  return ReportLine{Kind::Status, std::move(word), std::move(message)};
}

// Full Unicode lower case: each character's lower-case mapping, and U+0130 (capital I
// with dot) to "i" and a combining dot, the one full mapping longer than its character.
std::string to_lower(std::string_view text) {
  std::string out;
  auto *p = reinterpret_cast<const utf8proc_uint8_t *>(text.data());
  auto left = static_cast<utf8proc_ssize_t>(text.size());
  while (left > 0) {
    utf8proc_int32_t cp = 0;
    auto n = utf8proc_iterate(p, left, &cp);
    // Stepping by a single byte guarantees progress, and decoding resumes right after it: 0xFF
    // followed by "A" gives 0xFF and "a".
    if (n <= 0) { // not UTF-8: keep the byte
      out.push_back(static_cast<char>(*p));
      ++p, --left;
      continue;
    }
    p += n, left -= n;
    // `utf8proc_tolower` returns one code point, so it cannot give this pair; the bytes CC 87 are
    // U+0307.
    if (cp == 0x130) {
      out.append("i\xcc\x87");
      continue;
    }
    // Four bytes hold the longest UTF-8 form of a code point. The result is not zero-terminated,
    // so `len` decides how much is appended.
    utf8proc_uint8_t buf[4];
    auto len = utf8proc_encode_char(utf8proc_tolower(cp), buf);
    out.append(reinterpret_cast<const char *>(buf), static_cast<size_t>(len));
  }
  return out;
}

} // namespace

// For a Status line the view points into `word`, so it must not outlive this record; the other
// kinds return literals.
std::string_view ReportLine::label() const {
  switch (kind) {
  case Kind::Info: return "Info:";
  case Kind::Warning: return "Warning:";
  case Kind::Error: return "Error:";
  case Kind::Status: break;
  }
  return word;
}

// Each alternative of the variant needs an overload in the visitor, or `std::visit` does not
// compile. `colors` affects only the path of a Parsing line.
ReportLine DocgenEvent::report_line(bool colors) const {
  struct Visitor {
    bool colors;
    ReportLine operator()(const Start &e) const { return status(e.word, e.path); }
    // The event's word moves behind "Finished", hence the lower case: "Building" with the title
    // "X" starts "building 'X' in".
    ReportLine operator()(const Finished &e) const {
      return status("Finished", fmt::format("{} '{}' in {}", to_lower(e.word), e.title,
                                            format_duration(e.elapsed)));
    }
    ReportLine operator()(const Analyzing &e) const {
      return status("Analyzing", fmt::format("{} projects", e.projects));
    }
    ReportLine operator()(const Parsing &e) const {
      auto path = progress::Style::palette(242).paint(fmt::format("({})", e.path), colors);
      return status("Parsing", fmt::format("{} {}", e.name, path));
    }
    ReportLine operator()(const Analyzed &e) const {
      // Below one second whole milliseconds are shown, cut and not rounded: 999.9 ms gives "999
      // ms", while exactly one second goes to `format_duration`.
      std::string elapsed =
          e.elapsed >= std::chrono::seconds(1)
              ? format_duration(e.elapsed)
              : fmt::format(
                    "{} ms",
                    std::chrono::duration_cast<std::chrono::milliseconds>(e.elapsed).count());
      return status("Analyzed",
                    fmt::format("{} projects ({} units) in {}", e.projects, e.units, elapsed));
    }
    ReportLine operator()(const Preparing &) const {
      return status("Preparing", "documentation generator");
    }
    ReportLine operator()(const CompilingHtml &) const {
      return status("Compiling", "HTML documentation");
    }
    ReportLine operator()(const CreatedTopic &e) const {
      return status("Created", "topic " + e.path);
    }
    ReportLine operator()(const CreatedHtml &e) const {
      return status("Created", fmt::format("{} ({} topics) in {}", e.path,
                                           format_thousands(e.topics), format_duration(e.elapsed)));
    }
    ReportLine operator()(const CompilingChm &) const {
      return status("Compiling", "CHM documentation");
    }
    ReportLine operator()(const CreatedChmProject &e) const {
      return status("Created", "CHM project file " + e.path);
    }
    ReportLine operator()(const CreatedChmContents &e) const {
      return status("Created", "CHM contents file " + e.path);
    }
    // With an empty word `label` is empty too, which leaves just the text.
    ReportLine operator()(const Message &e) const { return status("", e.text); }
    ReportLine operator()(const CreatedChm &e) const {
      return status("Created", fmt::format("{} ({}) in {}", e.stat.output_file_path,
                                           format_binary_size(e.stat.output_file_size),
                                           format_duration(e.stat.elapsed)));
    }
    ReportLine operator()(const Info &e) const { return {Kind::Info, "", e.text}; }
    ReportLine operator()(const Warning &e) const { return {Kind::Warning, "", e.text}; }
    ReportLine operator()(const Error &e) const { return {Kind::Error, "", e.text}; }
  };
  return std::visit(Visitor{colors}, value);
}

bool DocgenEvent::is_output_step() const {
  size_t i = value.index();
  // These are positions in the variant, not types. Inserting or moving an alternative can shift
  // them without a compile error, so the numbers must be kept in step with its declaration.
  return i == 0 || i == 1 || (i >= 6 && i <= 13);
}

bool DocgenEvent::is_warning_or_error() const {
  return std::holds_alternative<Warning>(value) || std::holds_alternative<Error>(value);
}

} // namespace quillstone::docgen
