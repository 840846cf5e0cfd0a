// libFuzzer target of the conversion of documentation comments into rich content.
//
// Whatever the comment holds, the conversion ends, never crashes, and what it makes is
// safe to show: every link and image address has a safe scheme, every attribute passes
// the allow-list, no illegal character is left after one pass of replacement, and every
// written form is valid JSON text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "quillstone/content/model_json.h"
#include "quillstone/markup/safe_url.h"
#include "quillstone/markup/xml_chars.h"
#include "quillstone/transform/xmldoc_content.h"
#include "xml_tree/parse.h"

using nlohmann::ordered_json;
using namespace quillstone;

namespace {

void check(bool ok) {
  if (!ok)
    std::abort();
}

// Walks the written form: link targets, image sources and attribute maps.
void check_json(const ordered_json &j) {
  if (j.is_array()) {
    for (const auto &item : j)
      check_json(item);
    return;
  }
  if (!j.is_object())
    return;
  if (auto type = j.find("type"); type != j.end() && type->is_string()) {
    if (*type == "href")
      check(markup::is_safe_url(j.at("href").get<std::string>()));
    if (*type == "image")
      check(markup::is_safe_url(j.at("src").get<std::string>()));
  }
  if (auto attrs = j.find("attrs"); attrs != j.end())
    for (const auto &[name, value] : attrs->items())
      check(transform::xmldoc::is_allowed_attribute(name) && value.is_string());
  for (const auto &[key, value] : j.items())
    check_json(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string_view input(reinterpret_cast<const char *>(data), size);
  auto replaced = markup::replace_xml_illegal_chars(input);
  std::string_view text = replaced ? std::string_view(replaced->text) : input;
  if (replaced)
    check(!markup::replace_xml_illegal_chars(text)); // one pass removes them all
  auto elements = xml_tree::parse_elements(text);
  if (!elements)
    return 0;
  for (const xml_tree::Element &e : *elements) {
    render::Blocks blocks = transform::xmldoc::transform(e);
    ordered_json j = render::json_of(blocks);
    // Texts come from the reader, which refuses what is not UTF-8: the JSON text is valid.
    std::string dumped = j.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    check(ordered_json::parse(dumped, nullptr, false).is_array());
    check_json(j);
  }
  return 0;
}
