/*
 * Turns a registry export into changes on a MemoryRegistry. apply_reg_file decodes the bytes to
 * UTF-8, joins continued lines into logical lines, settles the header and hands each later line to
 * a Parser as a key line or a value line. The parser carries state between lines: a key line opens
 * the key that the following value lines write to, and the header decides how hex string data is
 * read. Changes reach the registry line by line, so an error leaves the earlier ones in place;
 * load_reg_file fills a new registry and returns it only on success.
 */
#include "kestrine/platform/reg_file.h"

#include "support/ascii.h"

#include <optional>
#include <vector>

#include "kestrine/platform/host_files.h"
#include "support/unicode.h"

namespace kestrine::platform {
namespace {

constexpr std::string_view kVersion5Header = "Windows Registry Editor Version 5.00";
constexpr std::string_view kRegedit4Header = "REGEDIT4";

// The file as UTF-8 text.
Result<std::string> decode_file(std::string_view bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    auto data = reinterpret_cast<const uint8_t *>(bytes.data());
    // The mask drops an odd last byte: a file of 7 bytes has 2 of mark and 5 of text, and 5 & ~1
    // passes 4 on.
    return utf16le_to_utf8(std::span<const uint8_t>(data + 2, (bytes.size() - 2) & ~size_t{1}));
  }
  if (bytes.starts_with("\xEF\xBB\xBF"))
    bytes.remove_prefix(3);
  // UTF-8 is tried before windows-1252 because the single-byte page would accept valid UTF-8 too
  // and give wrong letters: C3 A9 is one letter in UTF-8 but two in windows-1252.
  if (is_valid_utf8(bytes))
    return std::string(bytes);
  return windows1252_to_utf8(bytes);
}

// Strips blanks on both sides and, at the end only, the carriage return that a CRLF file leaves
// when it is split at the line feed. The result is a view into s.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// Reads a quoted string starting at `s[pos] == '"'` with the escapes \\ and \".
std::optional<std::string> read_quoted(std::string_view s, size_t &pos) {
  // On success pos ends just past the closing quote, so the caller can check what follows. Without
  // a closing quote the result is nullopt.
  std::string out;
  for (++pos; pos < s.size(); ++pos) {
    char c = s[pos];
    if (c == '"') {
      ++pos;
      return out;
    }
    if (c == '\\' && pos + 1 < s.size() && (s[pos + 1] == '\\' || s[pos + 1] == '"'))
      c = s[++pos];
    out += c;
  }
  return std::nullopt;
}

// Applies logical lines to a registry it holds by reference, which must outlive it. Whether a key
// is open is decided by root alone, and value_line refuses to work without it.
struct Parser {
  MemoryRegistry &registry;
  bool unicode = true; // false for REGEDIT4, whose hex string data is ANSI
  std::optional<RegRoot> root;
  std::string key_path; // below root; empty when no key is open

  // Opens or deletes one key. [HKCU\A\B] is split at the first backslash into the root HKCU and
  // the path A\B, while [HKCU] alone gives an empty path. Root names must match in case.
  Result<void> key_line(std::string_view line) {
    if (line.size() < 2 || line.back() != ']')
      return fail("a key line must end with \"]\"");
    std::string_view inner = line.substr(1, line.size() - 2);
    bool remove = inner.starts_with('-');
    if (remove)
      inner.remove_prefix(1);
    size_t cut = inner.find('\\');
    std::string_view root_name = inner.substr(0, cut);
    std::string_view path = cut == std::string_view::npos ? "" : inner.substr(cut + 1);
    RegRoot r;
    if (root_name == "HKEY_CURRENT_USER" || root_name == "HKCU")
      r = RegRoot::CurrentUser;
    else if (root_name == "HKEY_LOCAL_MACHINE" || root_name == "HKLM")
      r = RegRoot::LocalMachine;
    else
      return fail("unsupported registry root \"{}\"", root_name);
    if (remove) {
      registry.delete_key(r, path);
      // No key is open after a deletion, so a value line before the next key line fails instead of
      // writing to the key that was open earlier.
      root.reset();
      return {};
    }
    // The key is created here and not with its first value, so a key line with no values below it
    // still has an effect.
    registry.create_key(r, path);
    root = r;
    key_path = std::string(path);
    return {};
  }

  // Reads two-digit hex bytes separated by commas, with blanks allowed around each byte. An empty
  // list gives no bytes, and a comma at the end is accepted because the loop then finds nothing
  // more to read. Two commas in a row fail, since the second is not a hex digit.
  Result<std::vector<uint8_t>> hex_bytes(std::string_view list) {
    std::vector<uint8_t> out;
    size_t pos = 0;
    while (pos < list.size()) {
      while (pos < list.size() && (list[pos] == ' ' || list[pos] == '\t'))
        ++pos;
      if (pos == list.size())
        break;
      int hi = kestrine::ascii_hex_value(list[pos]);
      // A list that ends after one digit gives -1 here, so a lone digit is refused rather than
      // padded to a byte.
      int lo = pos + 1 < list.size() ? kestrine::ascii_hex_value(list[pos + 1]) : -1;
      if (hi < 0 || lo < 0)
        return fail("bad hex byte in \"{}\"", list);
      out.push_back(static_cast<uint8_t>(hi * 16 + lo));
      pos += 2;
      while (pos < list.size() && (list[pos] == ' ' || list[pos] == '\t'))
        ++pos;
      if (pos < list.size()) {
        if (list[pos] != ',')
          return fail("expected \",\" between hex bytes in \"{}\"", list);
        ++pos;
      }
    }
    return out;
  }

  // The line must not be empty, because line[0] is read at once; apply_reg_file skips empty lines.
  // The registry is touched only after the whole line has been checked, so a malformed line
  // changes nothing.
  Result<void> value_line(std::string_view line) {
    if (!root)
      return fail("a value outside of any key");
    size_t pos = 0;
    std::string name;
    // The @ form leaves name empty, which is how the registry names a key's default value.
    if (line[0] == '@') {
      pos = 1;
    } else if (line[0] != '"') {
      return fail("expected a quoted value name or \"@\"");
    } else {
      auto quoted = read_quoted(line, pos);
      if (!quoted)
        return fail("unterminated value name");
      name = std::move(*quoted);
    }
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
      ++pos;
    if (pos >= line.size() || line[pos] != '=')
      return fail("expected \"=\" after the value name");
    std::string_view data = trim(line.substr(pos + 1));
    RegValue value{std::move(name), RegType::Sz, {}};
    if (data == "-") {
      registry.delete_value(*root, key_path, value.name);
      return {};
    }
    if (data.starts_with('"')) {
      size_t p = 0;
      auto text = read_quoted(data, p);
      // p stands just past the closing quote, so anything after the string makes the line
      // malformed.
      if (!text || p != data.size())
        return fail("malformed string value");
      std::string bytes = utf8_to_utf16le(*text);
      // String data is stored with a two-byte zero terminator: "A" becomes 41 00 00 00. The hex
      // branch adds no terminator of its own.
      bytes.append(2, '\0');
      value.data.assign(bytes.begin(), bytes.end());
    } else if (data.starts_with("dword:")) {
      std::string_view digits = data.substr(6);
      // Eight hex digits fill 32 bits exactly, so n cannot overflow.
      if (digits.empty() || digits.size() > 8)
        return fail("a dword needs 1 to 8 hex digits");
      uint32_t n = 0;
      for (char c : digits) {
        int d = kestrine::ascii_hex_value(c);
        if (d < 0)
          return fail("bad dword digits \"{}\"", digits);
        n = n * 16 + static_cast<uint32_t>(d);
      }
      value.type = RegType::Dword;
      // Stored low byte first: dword:1f gives n = 1 * 16 + 15 = 31 and the bytes 1F 00 00 00.
      value.data = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                    static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 24)};
    } else if (data.starts_with("hex")) {
      // Plain "hex:" means binary data. "hex(N):" gives the type as a hexadecimal number, so
      // hex(b) is type 11.
      std::string_view rest = data.substr(3);
      uint32_t type = static_cast<uint32_t>(RegType::Binary);
      if (rest.starts_with('(')) {
        size_t close = rest.find(')');
        std::string_view digits = rest.substr(1, close == std::string_view::npos ? 0 : close - 1);
        if (close == std::string_view::npos || digits.empty() || digits.size() > 8)
          return fail("malformed hex(N) type");
        type = 0;
        for (char c : digits) {
          int d = kestrine::ascii_hex_value(c);
          if (d < 0)
            return fail("malformed hex(N) type");
          type = type * 16 + static_cast<uint32_t>(d);
        }
        rest = rest.substr(close + 1);
      }
      if (!rest.starts_with(':'))
        return fail("expected \":\" after hex");
      auto bytes = hex_bytes(rest.substr(1));
      if (!bytes)
        return std::unexpected(bytes.error());
      value.type = static_cast<RegType>(type);
      value.data = std::move(*bytes);
      // Widening leaves UTF-16LE string data in the registry under either header: the bytes 41 00
      // become 41 00 00 00, terminator included.
      if (!unicode && is_string_type(value.type)) {
        // REGEDIT4 writes string data in the ANSI code page, one byte per character.
        std::string_view ansi(reinterpret_cast<const char *>(value.data.data()), value.data.size());
        std::string wide = utf8_to_utf16le(windows1252_to_utf8(ansi));
        value.data.assign(wide.begin(), wide.end());
      }
    } else {
      return fail("unknown value data \"{}\"", data);
    }
    registry.set_value(*root, key_path, std::move(value));
    return {};
  }
};

} // namespace

// The header must be the first line that is neither blank nor a comment. What the registry already
// holds stays unless a line changes it.
Result<void> apply_reg_file(std::string_view bytes, MemoryRegistry &registry) {
  auto text = decode_file(bytes);
  if (!text)
    return std::unexpected(text.error());
  std::string_view rest = *text;
  Parser parser{.registry = registry, .unicode = true, .root = std::nullopt, .key_path = {}};
  bool header_seen = false;
  size_t line_no = 0;
  while (!rest.empty()) {
    // One logical line: a line ending in "\" continues on the next.
    size_t first_line = line_no + 1;
    std::string logical;
    for (;;) {
      size_t nl = rest.find('\n');
      std::string_view line = trim(rest.substr(0, nl));
      rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
      ++line_no;
      // A line that starts with "[" is not joined to the next, so a key line ending in a backslash
      // reaches key_line alone and fails there for its missing "]".
      bool continues = line.ends_with('\\') && !line.starts_with('[') && !logical.starts_with('[');
      if (continues)
        line.remove_suffix(1);
      // Pieces are trimmed before they are joined, so "hex:01,\" followed by an indented "02"
      // gives "hex:01,02".
      logical += line;
      if (!continues || rest.empty())
        break;
    }
    std::string_view line = logical;
    if (line.empty() || line.starts_with(';'))
      continue;
    if (!header_seen) {
      if (line == kVersion5Header)
        parser.unicode = true;
      else if (line == kRegedit4Header)
        parser.unicode = false;
      else
        return fail("not a registry export: the first line must be \"{}\" or \"{}\"",
                    kVersion5Header, kRegedit4Header);
      header_seen = true;
      continue;
    }
    Result<void> r = line.starts_with('[') ? parser.key_line(line) : parser.value_line(line);
    if (!r)
      return fail("line {}: {}", first_line, r.error().display());
  }
  // A file with nothing but blank lines and comments ends up here too.
  if (!header_seen)
    return fail("not a registry export: the file is empty");
  return {};
}

Result<MemoryRegistry> load_reg_file(std::string_view path) {
  auto bytes = read_host_file(path);
  if (!bytes)
    return std::unexpected(bytes.error());
  MemoryRegistry registry;
  // The parse error becomes the cause, so the message carries both the path and the line number.
  if (auto r = apply_reg_file(*bytes, registry); !r)
    return std::unexpected(
        Error::format("cannot load registry export {}", path).caused_by(r.error()));
  return registry;
}

} // namespace kestrine::platform
