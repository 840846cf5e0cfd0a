// libFuzzer target of the XML reader and the element tree.
//
// The reader always makes progress, its events lie inside the input in order, and it
// keeps reading after errors; the tree and the DOM never crash; and whenever libxml2
// finds the input well-formed, the tree and the DOM accept it with the same elements,
// attributes and text (the DOM may refuse an undeclared namespace prefix).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "../tests/libxml2_oracle.h"
#include "xml_tree/attribute_reader.h"
#include "xml_tree/dom.h"
#include "xml_tree/parse.h"
#include "xml_tree/xml_reader.h"

using namespace xml_tree;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string_view text(reinterpret_cast<const char *>(data), size);

  XmlReader reader(text);
  size_t last_end = 0;
  for (size_t steps = 0;; ++steps) {
    if (steps > size + 2)
      std::abort(); // no progress
    size_t before = reader.position();
    auto ev = reader.next();
    if (!ev) {
      if (reader.position() <= before || ev.error().message.empty())
        std::abort();
      continue;
    }
    if (ev->kind == EventKind::Eof)
      break;
    if (ev->start < last_end || ev->end <= ev->start || ev->end > size)
      std::abort();
    last_end = ev->end;
    if (ev->kind == EventKind::Start || ev->kind == EventKind::Empty) {
      AttributeReader attrs(ev->attributes_text(), ev->attributes_offset());
      for (int n = 0; n <= static_cast<int>(size); ++n) {
        auto a = attrs.next();
        if (!a || !*a)
          break;
      }
    }
  }

  (void)parse_elements(text);
  (void)Document::parse(text);
  std::string problem = testing::disagreement(text);
  if (!problem.empty()) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
