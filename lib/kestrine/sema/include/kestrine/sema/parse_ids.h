// The ids the parser holds of the records `Sema` makes: the raw values of the database's
// `SymId` and `TyId`, kept apart from the database's headers (whose own `Sym` and `Ty`
// are the records).
#pragma once

#include <cstdint>

#include "kestrine/types/const_value.h"

namespace kestrine {

using Sym = uint32_t; ///< symbol id; 0 = none
using Ty = uint32_t;  ///< type id; 0 = unknown

/// A folded constant: the value records hold.
using types::ConstValue;

} // namespace kestrine
