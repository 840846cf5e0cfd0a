// The private records of `Sema` shared by its source files.
#pragma once

#include <vector>

#include "kestrine/sema/sema.h"
#include "kestrine/types/sym_table.h"

namespace kestrine {

/// One record of the scope stack.
struct Sema::Scope {
  enum class Kind : uint8_t { Unit, Object, Enum, TypeParams, Container, Local };
  /// A statement block or with scope inside a routine.
  struct Block {
    types::SymTable vars; ///< variables the block's statements declare
    Ty ty = 0;            ///< with: the type whose members the statement opens
    bool is_with = false;
  };
  Kind kind = Kind::Unit;
  Ty ty = 0;              ///< Unit: the unit type; Object, Enum, Container: that type; Local: the routine type
  types::SymTable table;  ///< TypeParams and Local: the names declared in it
  std::vector<Block> blocks;
  types::Visibility saved_visibility = types::Visibility::Public;
  bool is_routine() const { return kind == Kind::Local; }
};

/// Conversions between the folding values and the records' values.
types::ConstValue to_record_value(const ConstValue& v);
ConstValue to_folding_value(const types::ConstValue& v);

} // namespace kestrine
