/*
 * Renders a parsed cref as one line of nested debug text. Each overload of display builds its
 * string from the overloads for the parts it holds, from the whole reference down to single names,
 * whose text goes through debug_quoted.
 */
#include <fmt/format.h>

#include "support/debug_quoted.h"
#include "kestrine/xmldoc/cref.h"

namespace kestrine::xmldoc {

namespace {

template <class T, class F> std::string list(const std::vector<T> &items, F &&show) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i)
      out += ", ";
    out += show(items[i]);
  }
  return out + "]";
}

template <class T, class F> std::string optional(const std::optional<T> &value, F &&show) {
  return value ? "Some(" + show(*value) + ")" : std::string("None");
}

} // namespace

// Doubled braces are fmt's escape for a literal one, so the list of Foo<T> prints as TypeParamList
// { style: Angle, type_params: ["T"] }.
std::string display(const TypeParamList &l) {
  return fmt::format(
      "TypeParamList {{ style: {}, type_params: {} }}",
      l.style == TypeParamStyle::Angle ? "Angle" : "Brace",
      list(l.type_params, [](const CompactText &t) { return debug_quoted(t.view()); }));
}

std::string display(const SimpleName &n) {
  return fmt::format(
      "SimpleName {{ ident: {}, type_param_list: {} }}", debug_quoted(n.ident.view()),
      optional(n.type_param_list, [](const TypeParamList &l) { return display(l); }));
}

std::string display(const CrefName &n) {
  if (auto *s = std::get_if<CrefName::Simple>(&n.value))
    return "Simple(" + display(s->name) + ")";
  // std::get throws std::bad_variant_access for another alternative, so a new kind of name needs
  // its own branch above this line.
  const auto &q = std::get<CrefName::Qualified>(n.value);
  return "Qualified(" + list(q.names, [](const SimpleName &s) { return display(s); }) + ")";
}

std::string display(const CrefParamType &t) {
  if (std::holds_alternative<CrefParamType::Void>(t.value))
    return "Void";
  if (std::holds_alternative<CrefParamType::Variant>(t.value))
    return "Variant";
  if (auto *a = std::get_if<CrefParamType::OpenArray>(&t.value))
    return "OpenArray(" + display(a->element) + ")";
  return "Type(" + display(std::get<CrefParamType::Type>(t.value).name) + ")";
}

std::string display(const Signature &s) {
  return fmt::format("Signature {{ param_types: {}, result_type: {} }}",
                     list(s.param_types, [](const CrefParamType &t) { return display(t); }),
                     optional(s.result_type, [](const CrefName &n) { return display(n); }));
}

// A missing qualifier or signature is left out altogether, whereas a missing type_param_list or
// result_type prints None. A plain Foo gives Cref { path: [SimpleName { ident: "Foo",
// type_param_list: None }] }.
std::string display(const Cref &c) {
  std::string out = "Cref { ";
  if (c.unit_qualifier)
    out += "unit_qualifier: " + debug_quoted(*c.unit_qualifier) + ", ";
  out += "path: " + list(c.path, [](const SimpleName &s) { return display(s); });
  if (c.signature)
    out += ", signature: " + display(*c.signature);
  return out + " }";
}

} // namespace kestrine::xmldoc
