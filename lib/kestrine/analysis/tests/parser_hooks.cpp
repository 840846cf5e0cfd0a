/*
 * Forwards to the parser library's `unit_parsers()`, keeping its headers out of callers.
 */
#include "parser_hooks.h"

#include "kestrine/parser/parse_queries.h"

namespace kestrine::analysis::testing {

db::DatabaseParsers parsers() { return unit_parsers(); }

} // namespace kestrine::analysis::testing
