// `kestrine-probe docfmt [--width N] [--eol lf|crlf] FILE...`: the documentation-comment
// formatter over every "///" block of the given units.
//
// Each block is formatted with its own indentation and "/// " as the line prefix
// (width 0 or no --width: no wrapping; line ending CR LF unless --eol lf), then checked:
// formatting the result again changes nothing, and the element names, attributes and
// words of the text are the same before and after. Every failure prints as
//
//   Source/Base/Spring.pas:120: not idempotent
//
// and the run ends with one line "files N, lines N, bytes N, comments N, malformed N,
// unsupported N, errors N, MB/s X". Comments that are not well-formed XML count as
// malformed and comments holding XML comments or CDATA (which the formatter refuses) as
// unsupported; both are listed, neither is a failure. Exit status 1 when a check failed
// or a file could not be read, 2 for bad arguments. --show prints both outputs of a
// comment that formats differently the second time.
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "commands.h"
#include "doc_comment_blocks.h"
#include "probe_args.h"
#include "kestrine/platform/host_files.h"
#include "kestrine/xmldoc/format_xml_doc.h"
#include "xml_tree/parse.h"
#include "support/debug_quoted.h"

namespace {

using namespace kestrine;

void add_words(std::string_view text, std::string &out) {
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
      ++i;
    if (i == text.size())
      break;
    size_t j = i;
    while (j < text.size() && !(text[j] == ' ' || (text[j] >= '\t' && text[j] <= '\r')))
      ++j;
    out += text.substr(i, j - i);
    out += ' ';
    i = j;
  }
}

void add_signature(const xml_tree::Element &e, std::string &out) {
  out += '<';
  out += e.name.view();
  for (const auto &[key, value] : e.attributes)
    out += fmt::format(" {}={}", key.view(), kestrine::debug_quoted(value));
  out += "> ";
  for (const xml_tree::XmlNode &child : e.children) {
    if (const xml_tree::Element *c = child.element()) {
      add_signature(*c, out);
    } else {
      // The formatter makes each no-break space a plain one.
      std::string text;
      std::string_view raw = child.text();
      for (size_t i = 0; i < raw.size(); ++i) {
        bool nbsp = raw.compare(i, 2, "\xC2\xA0") == 0;
        text += nbsp ? ' ' : raw[i];
        i += nbsp;
      }
      add_words(text, out);
    }
  }
  out += "</> ";
}

/// Element names, attributes and the words of the text, whitespace ignored.
Result<std::string> signature(std::string_view xml) {
  auto elements = xml_tree::parse_elements(xml);
  if (!elements)
    return std::unexpected(std::move(elements.error()));
  std::string out;
  for (const auto &e : *elements)
    add_signature(e, out);
  return out;
}

} // namespace

int run_docfmt_command(int argc, char **argv) {
  xmldoc::FormatterOptions options = xmldoc::FormatterOptions::default_options();
  std::vector<std::string> files;
  bool show = false;
  size_t width = options.max_line_length.value_or(0);
  std::string eol = "crlf";
  CLI::App app{"Format every /// comment block and check idempotence", "kestrine-probe docfmt"};
  app.add_option("--width", width, "Longest line; 0 for no limit")->capture_default_str();
  app.add_option("--eol", eol, "Line ending")
      ->check(CLI::IsMember({"lf", "crlf"}))
      ->capture_default_str();
  app.add_flag("--show", show, "Print each formatted block");
  app.add_option("FILE", files, "Source files")->required();
  if (int status = probe::parse_probe_args(app, argc, argv); status >= 0)
    return status;
  options.max_line_length = width == 0 ? std::nullopt : std::optional<size_t>(width);
  options.line_ending = eol == "lf" ? xmldoc::LineEnding::Lf : xmldoc::LineEnding::CrLf;

  uint64_t n_files = 0, lines = 0, bytes = 0, comments = 0, malformed = 0, unsupported = 0,
           errors = 0;
  bool unreadable = false;
  auto t0 = std::chrono::steady_clock::now();
  for (const std::string &path : files) {
    auto text = platform::read_host_file(path);
    if (!text) {
      fmt::print("{}\n", text.error().display());
      unreadable = true;
      continue;
    }
    ++n_files;
    bytes += text->size();
    for (char c : *text)
      lines += c == '\n';
    for (const probe::DocBlock &block : probe::doc_comment_blocks(*text)) {
      ++comments;
      auto report = [&](std::string_view what) {
        fmt::print("{}:{}: {}\n", path, block.first_line, what);
      };
      xmldoc::FormatContext context{std::string(block.indent.size(), ' ') + "/// ", std::nullopt};
      auto once = xmldoc::format_xml_doc(block.text, context, options);
      auto before = signature(block.text);
      if (!once) {
        std::string_view msg = once.error().display();
        if (!before) {
          ++malformed;
          report(fmt::format("malformed: {}", before.error().display()));
        } else if (msg == "Xml Comment not supported yet" || msg == "Xml CDATA not supported yet") {
          ++unsupported;
          report(fmt::format("unsupported: {}", msg));
        } else {
          ++errors;
          report(fmt::format("format failed on well-formed XML: {}", msg));
        }
        continue;
      }
      std::string reread = probe::strip_doc_markers(*once);
      auto twice = xmldoc::format_xml_doc(reread, context, options);
      if (!twice) {
        ++errors;
        report(fmt::format("formatted comment fails to format: {}", twice.error().display()));
        continue;
      }
      if (*twice != *once) {
        ++errors;
        report("not idempotent");
        if (show)
          fmt::print("--- once\n{}--- twice\n{}---\n", *once, *twice);
        continue;
      }
      auto after = signature(reread);
      if (!before || !after || *before != *after) {
        ++errors;
        report(before && !after ? fmt::format("formatted comment is not well-formed: {}",
                                              after.error().display())
                                : std::string("text or attributes changed"));
      }
    }
  }
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  fmt::print("files {}, lines {}, bytes {}, comments {}, malformed {}, unsupported {}, errors {}, "
             "MB/s {:.1f}\n",
             n_files, lines, bytes, comments, malformed, unsupported, errors,
             secs > 0 ? bytes / secs / 1e6 : 0.0);
  return errors > 0 || unreadable ? 1 : 0;
}
