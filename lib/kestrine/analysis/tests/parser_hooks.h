// The parser behind the database's parse queries, for tests that build their records by
// hand but read documentation through the parser's comment hook. Kept apart because the
// parser's headers and the database's storage header do not mix.
#pragma once

#include "kestrine/db/database.h"

namespace kestrine::analysis::testing {

/// The parser library's parsers (`kestrine::unit_parsers()`).
db::DatabaseParsers parsers();

} // namespace kestrine::analysis::testing
