/*
 * Reads source files from disk and decodes them to text. Each disk access takes its path from
 * `host_path_of`, so the read, the encoding check and the problem report resolve a file in the
 * same way. A failed read is logged and then decoded as empty bytes, so the caller gets a text
 * either way.
 */
#include "kestrine/db/source_text.h"

#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

#include "kestrine/db/database.h"
#include "kestrine/platform/host_files.h"
#include "kestrine/source/source_pos.h"
#include "support/error.h"
#include "support/log.h"

namespace kestrine::db {

uint64_t max_source_file_bytes() { return kMaxMainFileLength; }

namespace {

constexpr std::string_view kTarget = "kestrine_db::database";

// The path of `file` on this machine: as kept, or found ignoring case when it is kept in
// Windows spelling.
std::string host_path_of(Database &db, types::SourceFileId file) {
  const std::string &path = db.source_file_path(file);
  // Only a path that does not exist as kept is searched for. When the search fails too, the kept
  // path comes back.
  if (::access(path.c_str(), F_OK) != 0)
    if (Result<std::string> found = platform::resolve_host_path(path))
      return std::move(*found);
  return path;
}

} // namespace

std::string read_source_file(Database &db, types::SourceFileId file) {
  Result<std::string> bytes =
      platform::read_regular_host_file(host_path_of(db, file), max_source_file_bytes());
  std::string data;
  if (bytes)
    data = std::move(*bytes);
  else
    log::event(Level::Error, kTarget,
               fmt::format("Failed to read file `{}` ({})", db.source_file_path(file), file),
               {{"error", bytes.error().display()}});
  return decode_source_text(std::move(data), source_ansi_encoding());
}

std::optional<TextEncoding> source_file_ansi_decoding(Database &db, types::SourceFileId file) {
  Result<std::string> bytes =
      platform::read_regular_host_file(host_path_of(db, file), max_source_file_bytes());
  // Nothing is logged here, unlike in `read_source_file`: an unreadable file just gives no
  // encoding.
  return bytes ? ansi_decoding_of(*bytes, source_ansi_encoding()) : std::nullopt;
}

std::string source_file_problem(Database &db, types::SourceFileId file) {
  return platform::regular_host_file_problem(host_path_of(db, file));
}

} // namespace kestrine::db
