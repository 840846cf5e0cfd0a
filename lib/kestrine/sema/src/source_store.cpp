/*
 * Gives source files numeric ids and returns their text and paths, either from memory or from
 * disk. An id is the position in `files_` plus one, which leaves 0 for no file, and both stores
 * answer an unknown id with no text and an empty path. In the disk store, `open` and
 * `resolve_include` search for a path, intern what they find and leave reading to the first call
 * of `text`, which keeps the decoded result or the failure. Include lookup in both stores starts
 * from the folder of the including file.
 */
#include "kestrine/sema/source_store.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace kestrine {

namespace fs = std::filesystem;

namespace {

// Folds the ASCII letters alone; other bytes have to match exactly, so accented letters in UTF-8
// stay case-sensitive.
bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'A' && a[i] <= 'Z' ? a[i] + 32 : a[i];
    char y = b[i] >= 'A' && b[i] <= 'Z' ? b[i] + 32 : b[i];
    if (x != y) return false;
  }
  return true;
}

std::string slashes(std::string_view path) {
  std::string out(path);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

std::string folder_of(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

// An absolute path, or one with no folder to start from, is returned as written. Otherwise `.` and
// `..` are folded as text without touching the disk: `src` and `../inc/a.inc` give `inc/a.inc`.
std::string join(std::string_view dir, std::string_view path) {
  if (dir.empty() || (!path.empty() && path[0] == '/')) return std::string(path);
  return fs::path(std::string(dir) + "/" + std::string(path)).lexically_normal().generic_string();
}

// The existing path that matches `path`, trying each component without regard to case
// where the exact spelling is missing.
std::optional<std::string> find_on_disk(const std::string& path) {
  std::error_code ec;
  if (fs::is_regular_file(path, ec)) return path;
  fs::path p(path);
  fs::path current = p.is_absolute() ? p.root_path() : fs::path(".");
  for (const fs::path& part : p.relative_path()) {
    fs::path exact = current / part;
    if (fs::exists(exact, ec)) {
      current = exact;
      continue;
    }
    bool found = false;
    // The first entry that matches is taken, and the walk does not come back to try another if a
    // later component fails.
    for (const auto& entry : fs::directory_iterator(current, ec)) {
      if (iequals(entry.path().filename().string(), part.string())) {
        current = entry.path();
        found = true;
        break;
      }
    }
    if (!found) return std::nullopt;
  }
  // The walk can also end on a folder, as with an empty path, which stays at `.`; that is no
  // result.
  if (!fs::is_regular_file(current, ec)) return std::nullopt;
  std::string out = current.lexically_normal().generic_string();
  if (out.starts_with("./")) out.erase(0, 2);
  return out;
}

// Example: 0x20AC takes the three-byte branch and becomes E2 82 AC.
void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The text of a file's bytes: a UTF-8 byte-order mark dropped, UTF-16 (with its mark)
// turned into UTF-8; anything else is taken as it is.
std::string decode_source_bytes(std::string bytes) {
  auto u8 = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() >= 3 && u8(0) == 0xEF && u8(1) == 0xBB && u8(2) == 0xBF) return bytes.substr(3);
  if (bytes.size() >= 2 && ((u8(0) == 0xFF && u8(1) == 0xFE) || (u8(0) == 0xFE && u8(1) == 0xFF))) {
    bool le = u8(0) == 0xFF;
    std::string out;
    // Steps by two-byte units; a lone last byte is left out.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      uint32_t unit = le ? (u8(i) | (u8(i + 1) << 8)) : ((u8(i) << 8) | u8(i + 1));
      if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
        uint32_t low = le ? (u8(i + 2) | (u8(i + 3) << 8)) : ((u8(i + 2) << 8) | u8(i + 3));
        if (low >= 0xDC00 && low < 0xE000) {
          // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step of 2 skips
          // the low half.
          unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
          i += 2;
        }
      }
      append_utf8(out, unit);
    }
    return out;
  }
  return bytes;
}

} // namespace

// Taken after the push, the size is the new entry's position plus one. Paths are not checked for
// duplicates; an include finds the earliest.
SourceFile MemorySourceStore::add(std::string path, std::string text) {
  files_.push_back({std::move(path), std::move(text), true});
  return SourceFile{static_cast<uint32_t>(files_.size())};
}

SourceFile MemorySourceStore::add_unreadable(std::string path) {
  files_.push_back({std::move(path), {}, false});
  return SourceFile{static_cast<uint32_t>(files_.size())};
}

std::optional<std::string_view> MemorySourceStore::text(SourceFile file) {
  if (file.id == 0 || file.id > files_.size() || !files_[file.id - 1].readable) return std::nullopt;
  return files_[file.id - 1].text;
}

std::string MemorySourceStore::path(SourceFile file) const {
  if (file.id == 0 || file.id > files_.size()) return {};
  return files_[file.id - 1].path;
}

SourceFile MemorySourceStore::resolve_include(std::string_view path, SourceFile including) {
  std::string wanted = slashes(path);
  std::string relative = join(folder_of(this->path(including)), wanted);
  // The path beside the including file wins over the path as written.
  for (const std::string& candidate : {relative, wanted})
    for (size_t i = 0; i < files_.size(); ++i)
      if (iequals(files_[i].path, candidate)) return SourceFile{static_cast<uint32_t>(i + 1)};
  return SourceFile{};
}

// Compares paths exactly, so one resolved path keeps one id and its text is read once.
SourceFile DiskSourceStore::intern(std::string path) {
  for (size_t i = 0; i < files_.size(); ++i)
    if (files_[i].path == path) return SourceFile{static_cast<uint32_t>(i + 1)};
  files_.push_back({std::move(path), std::nullopt, false});
  return SourceFile{static_cast<uint32_t>(files_.size())};
}

Result<SourceFile> DiskSourceStore::open(std::string_view path) {
  auto found = find_on_disk(slashes(path));
  if (!found) return fail("file not found: {}", path);
  return intern(*found);
}

std::optional<std::string_view> DiskSourceStore::text(SourceFile file) {
  if (file.id == 0 || file.id > files_.size()) return std::nullopt;
  Entry& e = files_[file.id - 1];
  if (!e.text && !e.read_failed) {
    std::ifstream in(e.path, std::ios::binary);
    std::ostringstream buf;
    // Streaming an empty buffer inserts nothing and sets the fail bit on `buf`, while `in` stays
    // good; the next branch tells that case from a file that did not open.
    if (in && (buf << in.rdbuf())) {
      e.text = decode_source_bytes(std::move(buf).str());
    } else if (in) {
      e.text = std::string(); // an empty file
    } else {
      e.read_failed = true;
    }
  }
  if (!e.text) return std::nullopt;
  return *e.text;
}

std::string DiskSourceStore::path(SourceFile file) const {
  if (file.id == 0 || file.id > files_.size()) return {};
  return files_[file.id - 1].path;
}

SourceFile DiskSourceStore::resolve_include(std::string_view path, SourceFile including) {
  std::string wanted = slashes(path);
  std::vector<std::string> candidates{join(folder_of(this->path(including)), wanted)};
  // An absolute path would come back from `join` unchanged for every folder, so the include
  // folders are left out.
  if (wanted.empty() || wanted[0] != '/')
    for (const std::string& dir : include_dirs_) candidates.push_back(join(slashes(dir), wanted));
  for (const std::string& candidate : candidates)
    if (auto found = find_on_disk(candidate)) return intern(*found);
  return SourceFile{};
}

} // namespace kestrine
