/*
 * Renders a set of compiler options as one line of debug text. The fields are appended in a fixed
 * order: version and platform, the lists, the aliases, one entry per switch from the included
 * definition list, then the three closing settings.
 */
#include "kestrine/types/compiler_options.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace kestrine::types {

namespace {
// Elements are quoted and escaped by {:?}, so a comma or quote inside a path can't be taken for a
// separator; an empty list gives [].
template <class List> std::string debug_list(const List &list) {
  std::string out = "[";
  for (size_t i = 0; i < list.size(); ++i)
    out += fmt::format("{}{:?}", i ? ", " : "", std::string_view(list[i]));
  return out + "]";
}
} // namespace

std::string CompilerOptions::debug() const {
  std::string out = fmt::format("CompilerOptions {{ version: {}, platform: {}", env::name(version),
                                env::name(platform));
  out += ", conditional_defines: " + debug_list(conditional_defines);
  out += ", unit_search_paths: " + debug_list(unit_search_paths);
  out += ", library_paths: " + debug_list(library_paths);
  out += ", browsing_paths: " + debug_list(browsing_paths);
  out += ", unit_aliases: {";
  bool first = true;
  for (const auto &[k, v] : unit_aliases) {
    out += fmt::format("{}{:?}: {:?}", first ? "" : ", ", k.view(), v.view());
    first = false;
  }
  out += "}, unit_scopes: " + debug_list(unit_scopes);
  // An absent list prints None and a present but empty one prints Some([]), which keeps the two
  // states apart.
  out += ", use_packages: " +
         (use_packages ? "Some(" + debug_list(*use_packages) + ")" : std::string("None"));
// The label is the stringised field name less one trailing underscore, while the value is still
// read through the full name: a field foo_ prints as foo.
#define KESTRINE_SWITCH(name, on)                                                                  \
  {                                                                                                \
    std::string_view field = #name;                                                                \
    if (field.ends_with('_'))                                                                      \
      field.remove_suffix(1);                                                                      \
    out += fmt::format(", {}: {}", field, name);                                                   \
  }
#include "kestrine/types/compiler_switches.def"
#undef KESTRINE_SWITCH
  out += fmt::format(", align: {}, min_enum_size: {}, app_type: {} }}", align, min_enum_size,
                     app_type == AppType::Gui ? "Gui" : "Console");
  return out;
}

} // namespace kestrine::types
