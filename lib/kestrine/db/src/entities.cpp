/*
 * Converts between short texts and the enums for frameworks and main source kinds, and recognises
 * the two built-in unit names; text is compared without regard to ASCII case.
 */
#include "kestrine/db/entities.h"

#include "kestrine/platform/windows_path.h"

namespace kestrine::db {

FrameworkType framework_type_parse(std::string_view text) {
  static constexpr std::pair<std::string_view, FrameworkType> kNames[] = {
      {"none", FrameworkType::None}, {"vcl", FrameworkType::Vcl},       {"fmx", FrameworkType::Fmx},
      {"fmi", FrameworkType::Fmi},   {"dotnet", FrameworkType::DotNet},
  };
  for (const auto &[name, type] : kNames)
    if (ascii_iequals(text, name))
      return type;
  // Unknown or empty text ends here and stays distinct from `None`, which needs the word "none".
  return FrameworkType::NotRecognised;
}

std::string_view main_source_kind_text(MainSourceKind k) {
  switch (k) {
  case MainSourceKind::Unit: return "unit";
  case MainSourceKind::Program: return "program";
  case MainSourceKind::Library: return "library";
  case MainSourceKind::Package: return "package";
  }
  return "unit";
}

MainSourceKind main_source_kind(std::string_view file_name) {
  // The leading dot is optional for the tests below, and a name without an extension counts as a
  // unit. Library is never returned, because a dpr file is reported as Program.
  std::string_view ext = platform::windows_extension(file_name).value_or("");
  if (ext.starts_with('.'))
    ext.remove_prefix(1);
  if (ascii_iequals(ext, "dpr"))
    return MainSourceKind::Program;
  if (ascii_iequals(ext, "dpk") || ascii_iequals(ext, "dpkw"))
    return MainSourceKind::Package;
  return MainSourceKind::Unit;
}

bool is_system_unit_name(std::string_view name) { return ascii_iequals(name, "System"); }
bool is_sysinit_unit_name(std::string_view name) { return ascii_iequals(name, "SysInit"); }

} // namespace kestrine::db
