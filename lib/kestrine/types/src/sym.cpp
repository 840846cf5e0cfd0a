/*
 * Gives symbols their printable names and translates between the name written in source and the
 * name kept in the symbol table. stored_name() maps special methods to a marked form, and
 * display_name() undoes that for showing to a user. The two must change together, or marked names
 * would leak into displayed text.
 */
#include "kestrine/types/sym.h"

#include "kestrine/types/class_operator.h"

namespace kestrine::types {

std::string_view visibility_name(Visibility v) {
  static constexpr std::string_view kNames[] = {"StrictPrivate", "Private", "StrictProtected",
                                                "Protected",     "Public",  "Published",
                                                "Automated"};
  auto i = static_cast<size_t>(v);
  // A value past the table gives "?" rather than an out-of-range read.
  return i < std::size(kNames) ? kNames[i] : "?";
}

std::string_view sym_kind_name(SymKind::Tag t) {
  static constexpr std::string_view kNames[] = {
      "Var",       "Constant",  "TypedConstant",  "Field", "Method", "Property",  "Type", "Param",
      "TypeParam", "ThreadVar", "ResourceString", "Label", "Unit",   "Namespace", "Error"};
  auto i = static_cast<size_t>(t);
  return i < std::size(kNames) ? kNames[i] : "?";
}

// Returns nullopt only for a class operator whose name is not a known operator; callers must
// handle that case.
std::optional<std::string> stored_name(SpecialMethod special, std::string_view declared) {
  switch (special) {
  case SpecialMethod::ClassConstructor:
  // The trailing @ keeps a class constructor Create, stored as "Create@", apart from an ordinary
  // method Create.
  case SpecialMethod::ClassDestructor: return std::string(declared) + "@";
  case SpecialMethod::ClassOperator: {
    ClassOperator op = class_operator_from_source_name(declared);
    if (op == ClassOperator::None)
      return std::nullopt;
    // An operator declared as Add is stored as "&op_Addition", whatever letter case the source
    // used.
    return std::string(class_operator_stored_name(op));
  }
  case SpecialMethod::None: break;
  }
  return std::string(declared);
}

std::string display_name(const SymKind &kind, std::string_view stored) {
  if (kind.tag == SymKind::Tag::Method) {
    switch (special_method(kind.method_kind)) {
    case SpecialMethod::ClassConstructor:
    case SpecialMethod::ClassDestructor:
      // The view is a local copy, so dropping the marker leaves the caller's name alone. A name
      // without the marker passes through unchanged.
      if (stored.ends_with('@'))
        stored.remove_suffix(1);
      break;
    case SpecialMethod::ClassOperator:
      // Shows the operator table's own spelling, so one declared as "implicit" comes back as
      // "Implicit". An unknown stored name is shown as it is.
      if (ClassOperator op = class_operator_from_stored_name(stored); op != ClassOperator::None)
        return std::string(class_operator_source_name(op));
      break;
    case SpecialMethod::None: break;
    }
  }
  return std::string(stored);
}

} // namespace kestrine::types
