#include "parser_hooks.h"

#include "kestrine/parser/parse_queries.h"

namespace kestrine::analysis::testing {

void install_parser() { install_unit_parser(); }

} // namespace kestrine::analysis::testing
