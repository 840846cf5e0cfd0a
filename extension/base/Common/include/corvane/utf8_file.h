// Writing a text file the way the extension's pages and notes are written: UTF-8 after a
// byte-order mark, the folder made when missing, the file replaced whole and on disk.
//
//   SaveUtf8File("/home/u/.local/share/Corvane/Quillstone/6.0/Start.html", "<p>x</p>");
//   -> the file holds EF BB BF 3C 70 3E 78 3C 2F 70 3E
#pragma once

#include <string>
#include <string_view>

namespace corvane::utils {

/// Replaces `file_name` with the byte-order mark EF BB BF followed by `text` (UTF-8,
/// written as given), flushed to disk. The file's folder and missing parents are made
/// first. The bytes go to a new file beside the target, which is then renamed over it: a
/// write that fails leaves the old file as it was, and a reader never sees half a file.
/// An existing file keeps its permission bits; a link at `file_name` is replaced, not
/// followed. Raises `EInOutError` "Cannot access or create the path: \"<folder>\"" when
/// the folder cannot be made, and "Cannot write the file: \"<file_name>\": <reason>" when
/// a later step fails (the temporary file is then removed).
void SaveUtf8File(const std::string &file_name, std::string_view text);

} // namespace corvane::utils
