// Kept apart from the scanner so that the scanner builds without the fault helper (the
// fuzz target supplies its own).
#include "kestrine/lexer/lexer.h"

#include "support/fatal.h"

namespace kestrine::lexer_detail {

void precondition_failed(const char *what) { fatal(what); }

} // namespace kestrine::lexer_detail
