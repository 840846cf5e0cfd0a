/*
 * Keeps an INI file in memory as its lines, each tagged as header, entry or other, so that
 * comments, blank lines and order survive a rewrite. The constructor reads and tags the lines;
 * lookups find a section through FindHeader and then a key through FindEntry. Writes change lines_
 * alone, and nothing reaches the disk until UpdateFile puts the result of ToText in a temporary
 * file and renames it over the old one.
 */
#include "corvane/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>

#include <fmt/format.h>

#include "corvane/exceptions.h"
#include "support/ascii.h"
#include "support/write_all.h"

namespace corvane::ini {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr size_t npos = std::string::npos;

std::string_view trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == npos)
    return {};
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// "[Name]" -> "Name"; the text after "]" is ignored, as the system does.
bool section_name(std::string_view line, std::string_view &name) {
  line = trim(line);
  if (line.empty() || line.front() != '[')
    return false;
  size_t close = line.find(']');
  if (close == npos)
    return false;
  name = trim(line.substr(1, close - 1));
  return true;
}

// "Key = Value" -> "Key"; comments and lines without "=" are not entries.
bool entry_key(std::string_view line, std::string_view &key) {
  std::string_view t = trim(line);
  if (t.empty() || t.front() == ';')
    return false;
  size_t eq = t.find('=');
  if (eq == npos)
    return false;
  key = trim(t.substr(0, eq));
  return true;
}

// A line break in a name or value would turn into extra lines, and so perhaps new entries or
// headers, at the next load.
void check_name(std::string_view what, std::string_view text) {
  if (text.find_first_of("\r\n") != npos)
    throw EArgumentException(fmt::format("An INI {} cannot hold a line break", what));
}

// The whole file; none when it does not exist.
std::optional<std::string> read_existing_file(const std::string &path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // Absence alone is no error, so a first run starts empty; other failures raise, so that a
    // later UpdateFile cannot replace a file that was not read.
    if (errno == ENOENT)
      return std::nullopt;
    throw EInOutError(fmt::format("Cannot read \"{}\": {}", path, std::strerror(errno)));
  }
  std::string text;
  char buffer[8192];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      int error = errno;
      ::close(fd);
      throw EInOutError(fmt::format("Cannot read \"{}\": {}", path, std::strerror(error)));
    }
    if (n == 0)
      break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return text;
}

} // namespace

TMemIniFile::TMemIniFile(std::string path) : path_(std::move(path)) {
  std::optional<std::string> content = read_existing_file(path_);
  if (!content)
    return;
  const std::string &text = *content;
  std::string_view rest = text;
  // The mark must go before the lines are tagged, or it would hide a header on the first line;
  // has_bom_ lets ToText put it back.
  if (rest.starts_with(kBom)) {
    has_bom_ = true;
    rest.remove_prefix(kBom.size());
  }
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == npos ? std::string_view() : rest.substr(end + 1);
    if (line.ends_with('\r'))
      line.remove_suffix(1);
    std::string_view name;
    // The header test comes first, so "[a]=1" is a header although it also holds "=".
    Line::Kind kind = section_name(line, name) ? Line::Header
                      : entry_key(line, name)  ? Line::Entry
                                               : Line::Other;
    lines_.push_back({std::string(line), kind});
  }
}

size_t TMemIniFile::FindHeader(std::string_view section) const {
  std::string_view name;
  // ASCII case is ignored and the first match wins, so entries under a later header of the same
  // name are not found.
  for (size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].kind == Line::Header && section_name(lines_[i].text, name) &&
        kestrine::ascii_iequals(name, section))
      return i;
  return npos;
}

size_t TMemIniFile::FindEntry(size_t header, std::string_view key) const {
  std::string_view name;
  for (size_t i = header + 1; i < lines_.size() && lines_[i].kind != Line::Header; ++i)
    if (lines_[i].kind == Line::Entry && entry_key(lines_[i].text, name) &&
        kestrine::ascii_iequals(name, key))
      return i;
  return npos;
}

bool TMemIniFile::SectionExists(std::string_view section) const {
  return FindHeader(section) != npos;
}

std::string TMemIniFile::ReadString(std::string_view section, std::string_view key,
                                    std::string_view default_value) const {
  size_t header = FindHeader(section);
  size_t entry = header == npos ? npos : FindEntry(header, key);
  if (entry == npos)
    return std::string(default_value);
  std::string_view line = lines_[entry].text;
  // The first "=" divides key and value, so "a = b=c" reads as "b=c".
  return std::string(trim(line.substr(line.find('=') + 1)));
}

int32_t TMemIniFile::ReadInteger(std::string_view section, std::string_view key,
                                 int32_t default_value) const {
  std::string text = ReadString(section, key, "");
  std::string_view digits = text;
  if (digits.starts_with('+'))
    digits.remove_prefix(1);
  int32_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The whole text must be a number in range: "12px", an empty value and 99999999999 all give the
  // default.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
    return default_value;
  return value;
}

void TMemIniFile::WriteString(std::string_view section, std::string_view key,
                              std::string_view value) {
  check_name("section name", section);
  check_name("key", key);
  check_name("value", value);
  // Each of these keys would read back as something else: "a=b" as key "a", "[x]" as a header,
  // ";x" as a comment.
  if (trim(key).empty() || key.find('=') != npos || trim(key).front() == '[' ||
      trim(key).front() == ';')
    throw EArgumentException(fmt::format("Invalid INI key \"{}\"", key));
  std::string line = fmt::format("{}={}", key, value);
  size_t header = FindHeader(section);
  if (header == npos) {
    lines_.push_back({fmt::format("[{}]", section), Line::Header});
    lines_.push_back({std::move(line), Line::Entry});
    return;
  }
  if (size_t entry = FindEntry(header, key); entry != npos) {
    // These views point into the text being replaced; the format call below finishes its new
    // string before the assignment touches the old one.
    std::string_view old = lines_[entry].text;
    size_t key_start = old.find_first_not_of(" \t");
    std::string_view old_key = trim(old.substr(0, old.find('=')));
    // The key keeps the spelling it had in the file.
    lines_[entry].text = fmt::format("{}{}={}", old.substr(0, key_start), old_key, value);
    return;
  }
  // A new entry goes after the section's last entry, or right under the header when there is none,
  // so blank lines and comments ahead of the next header stay below it.
  size_t insert_at = header + 1;
  for (size_t i = header + 1; i < lines_.size() && lines_[i].kind != Line::Header; ++i)
    if (lines_[i].kind == Line::Entry)
      insert_at = i + 1;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insert_at),
                Line{std::move(line), Line::Entry});
}

void TMemIniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
  WriteString(section, key, std::to_string(value));
}

std::string TMemIniFile::ToText() const {
  std::string text = has_bom_ ? std::string(kBom) : std::string();
  for (const Line &line : lines_) {
    text += line.text;
    // Line ends become CRLF for the whole file, even if it was loaded with bare line feeds.
    text += "\r\n";
  }
  return text;
}

void TMemIniFile::UpdateFile() const {
  static std::atomic<unsigned> counter{0};
  // The process id and the counter keep concurrent saves apart, and staying in the same folder
  // lets rename replace the target in one step.
  std::string temp = fmt::format("{}.{}-{}.tmp", path_, ::getpid(), counter.fetch_add(1));
  auto failed = [&](int error) {
    ::unlink(temp.c_str());
    throw EInOutError(fmt::format("Cannot write \"{}\": {}", path_, std::strerror(error)));
  };
  // The new file takes the mode of the one it replaces (the user may have narrowed it);
  // a file made for the first time gets the default.
  struct stat existing {};
  bool replaces = ::stat(path_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
  // O_EXCL refuses a file already under that name, and since such a file is not ours, the failure
  // raises without the unlink in failed.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0)
    throw EInOutError(fmt::format("Cannot write \"{}\": {}", path_, std::strerror(errno)));
  int error = 0;
  // This sets the exact bits, which the umask may have cut at open.
  if (replaces && ::fchmod(fd, existing.st_mode & 0777) != 0)
    error = errno;
  if (error == 0)
    error = kestrine::write_all(fd, ToText());
  // The data must be on the disk before the rename, or a crash could leave the real name on an
  // incomplete file.
  if (error == 0 && ::fsync(fd) != 0)
    error = errno;
  if (::close(fd) != 0 && error == 0)
    error = errno;
  if (error != 0)
    failed(error);
  if (std::rename(temp.c_str(), path_.c_str()) != 0)
    failed(errno);
}

} // namespace corvane::ini
