// Whole text files the wizard writes and the line-based files it reads.
//
//   SaveTextFile("/w/Doc/Api.qsproj", xml, /*preamble=*/true);  // EF BB BF, then the text
//   ReadTextLines("/w/Api.urls")  -> {"Home=https://acme.example/", ...}
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace docgen::models {

/// Writes `text` (UTF-8) to `path`, with the byte-order mark EF BB BF first when
/// `preamble`, creating the file's folder and its parents first. The text goes to a new
/// file beside `path` that is then renamed over it, so an existing file is replaced whole
/// or, on failure, left as it was (a reader that has it open keeps reading the old text).
/// `EInOutError` naming the path when the folder or the file cannot be written.
void SaveTextFile(const std::string &path, std::string_view text, bool preamble);

/// The lines of a text file, ended by CR LF, LF or CR. A byte-order mark selects the
/// encoding; without one, UTF-8 text is taken as it is and anything else is read in the
/// machine's ANSI code page. The path may have Windows syntax and other letter case.
/// `EInOutError` "Cannot read \"<path>\": <reason>" when the file cannot be read.
std::vector<std::string> ReadTextLines(std::string_view path);

} // namespace docgen::models
