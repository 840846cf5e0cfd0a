// Reading the text of a `.qsproj` file into a `DocProject`.
//
// One streaming pass over the XML, field by field. The first problem stops the read and
// becomes the error's message, exactly as users see it:
//
//   parse_doc_project("<Project Version=\"1.0\"/>")  -> error "missing field `Title`"
//   parse_doc_project(R"(... <CompilerVersion>29</CompilerVersion> ...)")
//       -> error "invalid value: 29, expected one of: 0, 1, ..., 28" (all numbers written)
//
// The root's name is not examined; unknown elements are skipped with their content;
// element and attribute names compare exactly. No DTD or external entity is ever read.
// A message quotes at most `kMaxQuotedTextBytes` of the file's text, so a file that is
// no XML at all is not echoed whole:
//
//   parse_doc_project(std::string(60'000'000, 'a'))
//       -> error "invalid type: string \"<its first 100 bytes>...\", expected struct DocProject"
#pragma once

#include <string_view>

#include "support/error.h"
#include "quillstone/manifest/doc_project.h"

namespace quillstone::manifest {

/// The most bytes of the file's text that one error message quotes; a longer text is cut
/// at a character boundary and "..." follows it.
inline constexpr size_t kMaxQuotedTextBytes = 100;

/// Parses a whole file's text (UTF-8, a leading byte-order mark allowed). A NUL byte
/// anywhere is refused, as the reference `&#0;` is: "invalid character at line <n>,
/// column <m>: U+0000 is not an XML character" (columns count characters from 1).
kestrine::Result<DocProject> parse_doc_project(std::string_view text);

} // namespace quillstone::manifest
