/*
 * Gives registry roots and types their Windows names, turns the raw bytes of string values into
 * UTF-8, and supplies the shared registry of this process. Values hold UTF-16LE bytes, and
 * read_string_value is the step that checks the type and removes terminators.
 */
#include "kestrine/platform/registry.h"

#include "kestrine/platform/memory_registry.h"
#include "support/unicode.h"

namespace kestrine::platform {

std::string_view reg_root_name(RegRoot root) {
  return root == RegRoot::CurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
}

std::string reg_type_name(RegType type) {
  switch (type) {
  case RegType::None: return "REG_NONE";
  case RegType::Sz: return "REG_SZ";
  case RegType::ExpandSz: return "REG_EXPAND_SZ";
  case RegType::Binary: return "REG_BINARY";
  case RegType::Dword: return "REG_DWORD";
  case RegType::DwordBigEndian: return "REG_DWORD_BIG_ENDIAN";
  case RegType::Link: return "REG_LINK";
  case RegType::MultiSz: return "REG_MULTI_SZ";
  case RegType::ResourceList: return "REG_RESOURCE_LIST";
  case RegType::FullResourceDescriptor: return "REG_FULL_RESOURCE_DESCRIPTOR";
  case RegType::ResourceRequirementsList: return "REG_RESOURCE_REQUIREMENTS_LIST";
  case RegType::Qword: return "REG_QWORD";
  }
  // Reached by numbers that have no enumerator, such as 32 from a hex(20) value in a registry
  // export, which prints as "type 32".
  return fmt::format("type {}", static_cast<uint32_t>(type));
}

bool is_string_type(RegType type) {
  return type == RegType::Sz || type == RegType::ExpandSz || type == RegType::MultiSz;
}

Result<std::string> read_string_value(const RegValue &value) {
  if (!is_string_type(value.type))
    return fail("registry value \"{}\" has type {}, not a string type", value.name,
                reg_type_name(value.type));
  // Windows tolerates an odd trailing byte in string data; drop it.
  std::span<const uint8_t> bytes(value.data.data(), value.data.size() & ~size_t{1});
  auto text = utf16le_to_utf8(bytes);
  if (!text)
    return std::unexpected(
        Error::format("cannot read registry value \"{}\"", value.name).caused_by(text.error()));
  // Terminators are removed before separators are converted, so a multi-string of a, NUL, b, NUL,
  // NUL becomes a, newline, b with no newline at the end. In the other string types a NUL inside
  // the text stays.
  while (!text->empty() && text->back() == '\0')
    text->pop_back();
  if (value.type == RegType::MultiSz)
    for (char &c : *text)
      if (c == '\0')
        c = '\n';
  return text;
}

// The text follows the Windows message for error 2; display_path goes in as given, so the caller
// decides how the key is written.
Error missing_key_error(std::string_view display_path) {
  return Error::format("cannot open registry key {}: The system cannot find the file specified. "
                       "(os error 2)",
                       display_path);
}

const Registry &process_registry() {
  // Built on the first call and then shared by every caller; being const, it stays as empty as it
  // was built.
  static const MemoryRegistry empty;
  return empty;
}

} // namespace kestrine::platform
