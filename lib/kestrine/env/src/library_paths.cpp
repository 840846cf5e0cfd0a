/*
 * Fills a LibraryPaths from the values of one registry key. A table links each known value name to
 * the member it sets, either a path list split at semicolons or a single string. Names outside the
 * table are ignored, yet their types, and those of the values below any subkey, are still checked,
 * so an unsupported type there fails the whole read. Subkeys are checked before values, which
 * decides the error reported when both are bad.
 */
#include "kestrine/env/library_paths.h"

#include "support/unicode.h"

namespace kestrine::env {

using platform::RegType;

// Each row sets one of the two member pointers and leaves the other null; read takes the list form
// when the first is set. Names are compared with exact case.
const LibraryPathField kLibraryPathFields[12] = {
    {"Browsing Path", &LibraryPaths::browsing_path, nullptr},
    {"Debug DCU Path", &LibraryPaths::debug_dcu_path, nullptr},
    {"HPP Output Directory", nullptr, &LibraryPaths::hpp_output_directory},
    {"Language Library Path", &LibraryPaths::language_library_path, nullptr},
    {"Namespace Search Path", &LibraryPaths::namespace_search_path, nullptr},
    {"Package DCP Output", nullptr, &LibraryPaths::package_dcp_output},
    {"Package DPL Output", nullptr, &LibraryPaths::package_dpl_output},
    {"Package Search Path", &LibraryPaths::package_search_path, nullptr},
    {"Search Path", &LibraryPaths::search_path, nullptr},
    {"Translated Debug Library Path", &LibraryPaths::translated_debug_library_path, nullptr},
    {"Translated Library Path", &LibraryPaths::translated_library_path, nullptr},
    {"Translated Resource Path", &LibraryPaths::translated_resource_path, nullptr},
};

namespace {

// Windows allows 512 levels of keys; deeper nesting cannot come from a real registry.
constexpr int kMaxSkipDepth = 512;

const LibraryPathField *find_field(std::string_view name) {
  for (const auto &field : kLibraryPathFields)
    if (field.name == name)
      return &field;
  return nullptr;
}

bool is_skippable_type(RegType type) {
  switch (type) {
  case RegType::Sz:
  case RegType::ExpandSz:
  case RegType::MultiSz:
  case RegType::Binary:
  case RegType::Dword:
  case RegType::DwordBigEndian:
  case RegType::Qword: return true;
  default: return false;
  }
}

Error unsupported_type() { return Error("value type deserialization not implemented"); }

// Checks that everything below a skipped subkey could be skipped.
Result<void> skip_key(const platform::RegistryKey &key, int depth) {
  // Counting starts at 1 for a direct subkey, so level 512 passes and 513 fails, which bounds the
  // recursion.
  if (depth > kMaxSkipDepth)
    return fail("registry keys nested too deeply under {}", key.path());
  auto values = key.values();
  if (!values)
    return std::unexpected(values.error());
  for (const auto &value : *values)
    if (!is_skippable_type(value.type))
      return std::unexpected(unsupported_type());
  auto names = key.subkey_names();
  if (!names)
    return std::unexpected(names.error());
  for (const auto &name : *names) {
    auto sub = key.open_subkey(name);
    if (!sub)
      return std::unexpected(sub.error());
    if (auto r = skip_key(**sub, depth + 1); !r)
      return r;
  }
  return {};
}

} // namespace

Result<LibraryPaths> LibraryPaths::read(const platform::RegistryKey &key) {
  auto handle = key.open_subkey("");
  if (!handle)
    return std::unexpected(handle.error());
  const platform::RegistryKey &walk = **handle;

  auto names = walk.subkey_names();
  if (!names)
    return std::unexpected(names.error());
  for (const auto &name : *names) {
    // A subkey bearing a field's name is refused rather than skipped, since that field has to be a
    // value.
    if (find_field(name))
      return fail("cannot read library paths: \"{}\" is a registry key, not a value", name);
    auto sub = walk.open_subkey(name);
    if (!sub)
      return std::unexpected(sub.error());
    if (auto r = skip_key(**sub, 1); !r)
      return std::unexpected(r.error());
  }

  LibraryPaths paths;
  auto values = walk.values();
  if (!values)
    return std::unexpected(values.error());
  for (const auto &value : *values) {
    const LibraryPathField *field = find_field(value.name);
    if (!field) {
      if (!is_skippable_type(value.type))
        return std::unexpected(unsupported_type());
      continue;
    }
    // Known fields bypass the type check above; read_string_value decides what converts, and its
    // failure ends the read.
    auto text = platform::read_string_value(value);
    if (!text)
      return std::unexpected(text.error());
    if (field->list)
      paths.*(field->list) = read_path_list(*text);
    else
      paths.*(field->single) = std::move(*text);
  }
  return paths;
}

std::vector<std::string> read_path_list(std::string_view text) {
  std::vector<std::string_view> pieces;
  size_t pos = 0;
  for (;;) {
    size_t semi = text.find(';', pos);
    // Without a further semicolon the count is npos, which takes the rest of the text.
    pieces.push_back(text.substr(pos, semi == std::string_view::npos ? semi : semi - pos));
    if (semi == std::string_view::npos)
      break;
    pos = semi + 1;
  }
  // Only one trailing empty piece goes: "a;;b;" gives a, an empty entry and b, and empty text
  // gives no entries. Trimming comes later, so "a; " keeps an empty second entry.
  if (pieces.back().empty())
    pieces.pop_back();
  std::vector<std::string> out;
  out.reserve(pieces.size());
  for (std::string_view piece : pieces)
    out.emplace_back(platform::trim_unicode_space(piece));
  return out;
}

} // namespace kestrine::env
