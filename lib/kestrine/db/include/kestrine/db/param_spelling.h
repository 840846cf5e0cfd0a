// What the declaration of a parameter wrote that its type and value do not keep, as the
// value of the query `Sym_param_spelling`: the default as spelt, and the alias that named
// its type.
//
//   type TCallback = TProc;
//   procedure Run(const Done: TCallback; Styles: TStyles = [] { none });
//   -> Done: ParamSpelling{type_alias: TCallback};  Styles: ParamSpelling{default_text: "[]"}
//
// Declarations store it only when there is something to keep; other parameters answer
// null.
#pragma once

#include <string>

#include "kestrine/types/ids.h"

namespace kestrine::db {

struct ParamSpelling {
  std::string default_text; ///< the default, comments dropped, spaces collapsed; empty without one
  types::SymId type_alias;  ///< the alias type symbol its type was named by; null otherwise
  friend bool operator==(const ParamSpelling&, const ParamSpelling&) = default;
};

} // namespace kestrine::db
