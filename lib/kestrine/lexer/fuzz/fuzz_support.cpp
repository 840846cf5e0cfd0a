// What the fuzz build links in place of the fault helper of the utilities library.
#include <cstdio>
#include <cstdlib>

#include "kestrine/lexer/lexer.h"

namespace kestrine::lexer_detail {

void precondition_failed(const char *what) {
  std::fprintf(stderr, "internal error: %s\n", what);
  std::abort();
}

} // namespace kestrine::lexer_detail
