// Installs the parser behind the database's parse queries for tests that build their
// records by hand but read documentation through the parser's comment hook. Kept apart
// because the parser's headers and the database's storage header do not mix.
#pragma once

namespace kestrine::analysis::testing {

void install_parser();

} // namespace kestrine::analysis::testing
