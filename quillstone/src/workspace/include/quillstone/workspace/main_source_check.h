// Whether a `Source` of the documentation project names a main file the analysis can
// start from: a readable program or library (`.dpr`) or package (`.dpk`, `.dpkw`) whose
// text opens with its heading. Anything else would be analysed as nothing at all, so it
// is refused with a one-line error naming the file and why:
//
//   "/work/src/App.dpr" holding "program App; begin end."  -> ok
//   "/work/src/App.dproj"
//     -> "Not a program, package or library file: /work/src/App.dproj
//         (expected a .dpr, .dpk or .dpkw file)"
//   "/work/src/Unit1.dpr" holding "unit Unit1; ..."
//     -> "Not a program, package or library file: /work/src/Unit1.dpr
//         (it begins with 'unit', not 'program' or 'library')"
//
// Only the heading is examined, with the lexer: no parse, no semantic analysis.
#pragma once

#include <string>
#include <string_view>

#include "support/error.h"

namespace quillstone::workspace {

/// Longest part of the first word of a main file that its error quotes; longer words are
/// cut and end with "...".
inline constexpr size_t kMaxQuotedHeadingBytes = 40;

/// Checks the main file at `host_path` (a path of this machine); `shown_path` is how
/// errors name it. Fails with "Not a program, package or library file: <path> (<why>)"
/// for a folder, anything but a regular file, an extension other than dpr, dpk or dpkw,
/// an empty text or one whose first word is not the heading its extension calls for,
/// and with "Cannot read file: <path> (<why>)" for a file that cannot be opened or read,
/// or is larger than the database reads. Never waits on a pipe. A heading that may come
/// from an include file (a `{$I}` before the first word) is not judged. Reads the file
/// once, decoded as the database decodes sources; touches no database.
kestrine::Result<void> check_main_source(const std::string &host_path, std::string_view shown_path);

} // namespace quillstone::workspace
