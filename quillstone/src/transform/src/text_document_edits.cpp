/*
 * Pairs the gathered edits with the URL of the file they belong to. text_document_edits() looks up
 * each file's path, has file_url_of_path() strip an extended-length prefix and check the path's
 * form, and moves the edits into a record when a URL results.
 */
#include "quillstone/transform/text_document_edits.h"

#include "support/log.h"

namespace quillstone::server {

namespace {
constexpr std::string_view kLogTarget = "quillstone::server::editor";

bool is_separator(char c) { return c == '\\' || c == '/'; }
} // namespace

std::optional<whatwg_url::Url> file_url_of_path(std::string_view path) {
  // "\\?\C:\a" and "\\?\UNC\server\share\a" name the same files as "C:\a" and
  // "\\server\share\a"; other "\\?\" and "\\.\" paths are devices.
  std::string unc;
  if (path.size() >= 4 && is_separator(path[0]) && is_separator(path[1]) &&
      (path[2] == '?' || path[2] == '.') && is_separator(path[3])) {
    if (path[2] == '.')
      return std::nullopt;
    std::string_view rest = path.substr(4);
    if (rest.size() >= 4 && (rest[0] == 'U' || rest[0] == 'u') &&
        (rest[1] == 'N' || rest[1] == 'n') && (rest[2] == 'C' || rest[2] == 'c') &&
        is_separator(rest[3])) {
      // Two backslashes take the prefix's place: "\\?\UNC\srv\docs\a.pas" becomes
      // "\\srv\docs\a.pas". `path` then views into `unc`, which is why that string is declared
      // outside this block.
      unc = "\\\\";
      unc += rest.substr(4);
      path = unc;
    } else {
      path = rest;
    }
  }
  // Setting bit 0x20 folds ASCII capitals to small letters, so 'C' (0x43) tests as 'c' (0x63).
  // "C:a.pas" fails for want of a separator.
  bool drive = path.size() >= 3 && ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') &&
               path[1] == ':' && is_separator(path[2]);
  bool server =
      path.size() > 2 && is_separator(path[0]) && is_separator(path[1]) && !is_separator(path[2]);
  bool posix = !path.empty() && path[0] == '/' && !server;
  if (!drive && !server && !posix)
    return std::nullopt;
  if (server) {
    // A UNC path needs a server and a share.
    std::string_view rest = path.substr(2);
    size_t cut = rest.find_first_of("\\/");
    // Refuses "\\srv", "\\srv\" and "\\srv\\a", where the share is missing or empty.
    if (cut == std::string_view::npos || cut + 1 >= rest.size() || is_separator(rest[cut + 1]))
      return std::nullopt;
  }
  return whatwg_url::Url::from_file_path(path);
}

std::vector<kestrine::server::TextDocumentEdit> text_document_edits(kestrine::db::Database &db,
                                                                    std::vector<FileEdits> files) {
  std::vector<kestrine::server::TextDocumentEdit> out;
  out.reserve(files.size());
  for (auto &pair : files) {
    const std::string &path = db.source_file_path(pair.file);
    auto url = file_url_of_path(path);
    if (!url) {
      kestrine::log::warn(kLogTarget, "Failed to convert path to URI: {}", path);
      continue;
    }
    out.push_back({{std::move(*url), std::nullopt}, std::move(pair.edits)});
  }
  return out;
}

} // namespace quillstone::server
