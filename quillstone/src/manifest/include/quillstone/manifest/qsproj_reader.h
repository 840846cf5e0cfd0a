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
#pragma once

#include <string_view>

#include "kestrine/utils/error.h"
#include "quillstone/manifest/doc_project.h"

namespace quillstone::manifest {

/// Parses a whole file's text (UTF-8, a leading byte-order mark allowed).
kestrine::Result<DocProject> parse_doc_project(std::string_view text);

} // namespace quillstone::manifest
