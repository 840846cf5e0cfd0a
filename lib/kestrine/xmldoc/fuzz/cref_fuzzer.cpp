// libFuzzer target of the cref grammar: parsing never crashes, a token list ends with
// exactly one Eof, and a parsed cref has a path and a display form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kestrine/xmldoc/cref.h"
#include "kestrine/xmldoc/cref_token.h"

using namespace kestrine::xmldoc;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string_view text(reinterpret_cast<const char *>(data), size);
  if (auto tokens = tokenize_cref(text)) {
    if (tokens->empty() || tokens->back().kind != CrefTokenKind::Eof)
      std::abort();
    for (size_t i = 0; i + 1 < tokens->size(); ++i)
      if ((*tokens)[i].kind == CrefTokenKind::Eof)
        std::abort();
  }
  auto cref = Cref::parse(text);
  if (cref) {
    if (cref->path.empty() || display(*cref).empty())
      std::abort();
  } else if (cref.error().display().empty()) {
    std::abort();
  }
  return 0;
}
