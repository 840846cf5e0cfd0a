// What the declaration of a parameter wrote that its type and value do not keep, as the
// value of the query `Sym_param_spelling`: the default as spelt. (The alias that named
// its type is `Sym_type_alias`, as for every declaration.)
//
//   procedure Show(Styles: TStyles = [] { none });
//   -> Styles: ParamSpelling{default_text: "[]"}
//
// Declarations store it only when there is something to keep; other parameters answer
// null.
#pragma once

#include <string>

namespace kestrine::db {

struct ParamSpelling {
  std::string default_text; ///< the default, comments dropped, spaces collapsed
  friend bool operator==(const ParamSpelling &, const ParamSpelling &) = default;
};

} // namespace kestrine::db
