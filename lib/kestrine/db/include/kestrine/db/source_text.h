// Reading Delphi source files of the project database as UTF-8 text, decoded as
// `kestrine/platform/text_decoding.h` describes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kestrine/platform/text_decoding.h"
#include "kestrine/types/ids.h"

namespace kestrine::db {

class Database;

// The decoding itself lives with the platform layer, below every reader of user text.
using platform::ansi_decoding_of;
using platform::decode_source_text;
using platform::decode_with;
using platform::encoding_for_code_page;
using platform::host_ansi_code_page;
using platform::host_ansi_encoding;
using platform::kTextEncodingCount;
using platform::source_ansi_encoding;
using platform::text_encoding_name;
using platform::TextEncoding;

/// Files larger than this are not read: positions in a unit's main file must fit.
uint64_t max_source_file_bytes();

/// The text of a source file as the database reads it from disk. A file that cannot be
/// read, is no regular file or is larger than `max_source_file_bytes()` gives "" after an
/// error event "Failed to read file `<path>` (SourceFile(Id { value: N }))". Never fails.
std::string read_source_file(Database &db, types::SourceFileId file);

/// `ansi_decoding_of` the bytes of `file` on disk with `source_ansi_encoding()`: the code
/// page `read_source_file` decodes it in, or none (a marked or UTF-8 file, or one that
/// cannot be read). Asks the disk at every call (not tracked) and never waits on a pipe.
std::optional<TextEncoding> source_file_ansi_decoding(Database &db, types::SourceFileId file);

/// Why `read_source_file` would fail for `file` ("not a regular file", "No such file or
/// directory", ...), or "" when the file can be read; tells an empty file from one that
/// is not there. Asks the disk at every call (not tracked) and never waits on a pipe.
/// The size limit is not checked.
std::string source_file_problem(Database &db, types::SourceFileId file);

} // namespace kestrine::db
