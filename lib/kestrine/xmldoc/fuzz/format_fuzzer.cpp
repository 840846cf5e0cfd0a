// libFuzzer target of the documentation-comment formatter. The first byte picks the
// width (0 to 60, 255: none) and the rest is the comment's XML.
//
// Formatting never crashes; a result that is not empty ends with the line ending and
// every line starts with the prefix; and formatting a well-formed comment's result again
// (with the prefix taken off) gives the same text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "kestrine/xmldoc/format_xml_doc.h"
#include "xml_tree/parse.h"

using namespace kestrine::xmldoc;

namespace {

std::string strip(std::string_view out) {
  std::string text;
  bool first = true;
  while (!out.empty()) {
    size_t nl = out.find('\n');
    std::string_view line = out.substr(0, nl);
    out.remove_prefix(nl == std::string_view::npos ? out.size() : nl + 1);
    if (!line.starts_with("/// "))
      std::abort();
    if (!first)
      text += '\n';
    first = false;
    text += line.substr(4);
  }
  return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0)
    return 0;
  FormatterOptions options = FormatterOptions::default_options();
  options.line_ending = LineEnding::Lf;
  if (data[0] != 255)
    options.max_line_length = data[0] % 61;
  std::string_view xml(reinterpret_cast<const char *>(data + 1), size - 1);
  FormatContext context{"/// ", std::nullopt};
  auto once = format_xml_doc(xml, context, options);
  if (!once)
    return 0;
  if (!once->empty() && once->back() != '\n')
    std::abort();
  // Idempotence holds for well-formed comments at widths that leave room for text; a
  // lone CR in code stays inside its line and reads back as a line break.
  if (xml.find('\r') != std::string_view::npos)
    return 0;
  if (options.max_line_length && *options.max_line_length < 12)
    return 0;
  if (!xml_tree::parse_elements(xml))
    return 0;
  std::string again = strip(*once);
  auto twice = format_xml_doc(again, context, options);
  if (twice && *twice != *once) {
    std::fprintf(stderr, "not idempotent:\n%s---\n%s---\n", once->c_str(), twice->c_str());
    std::abort();
  }
  return 0;
}
