// Parses the interfaces a unit depends on before the unit, deepest first.
//
// The parse of a unit's interface imports every unit its uses clause names, and each
// import is the parse of that unit's interface, nested inside: a chain of units that each
// use the next needs stack in proportion to its length. Asking for the interfaces in
// post-order over the uses graph first lets every nested import find its unit already
// parsed, so no parse nests deeper than one level (or the length of a uses cycle).
//
//   unit A; interface uses B;      parse_interfaces_first(db, {A}) parses C, then B,
//   unit B; interface uses C;      then A, each at the top of the stack.
//
// The uses graph comes from a token scan of each file's clauses that does not evaluate
// conditional directives: it may name more units than the parse imports, which costs a
// parse, never a different result.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kestrine/db/database.h"

namespace kestrine {

/// The unit names of a unit file's uses clauses, as written ("System.Classes"), in order.
struct ScannedUses {
  std::vector<std::string> interface_uses;
  std::vector<std::string> implementation_uses;
};

/// Scans the `uses` clauses of the interface and implementation sections of a unit's
/// text. Names inside conditional branches are all listed; `in` paths are skipped. Text
/// that does not start as a unit gives no names. Linear in the text.
ScannedUses scan_unit_uses(std::string_view text);

/// Asks for the interface of each unit in `roots` (in order) after the interfaces of the
/// units it uses, transitively; with `implementations`, the units each root's
/// implementation uses are asked for after the root. The walk keeps its own work list:
/// the stack it needs does not grow with the depth of the uses graph. Units of a uses
/// cycle are left to be reached from the cycle's first unit, as the parse reaches them,
/// so where a circular reference is reported does not change. Only units read from files
/// are asked for. Unwinds as the queries do (cancellation).
void parse_interfaces_first(db::Database &db, std::span<const db::UnitInfoId> roots,
                            bool implementations);

/// One unit whose interface the walk asks for, and the earlier steps whose units its
/// parse imports (directly, or through the other members of its uses cycle).
struct InterfaceStep {
  db::UnitInfoId info;
  std::vector<uint32_t> after; ///< indexes of earlier steps, each once
};

/// The steps of `parse_interfaces_first`, in the order it asks for the interfaces: each
/// after the steps it names in `after`. Parses nothing; reads the texts and resolves the
/// names of the uses clauses. Workers that start a step only once its `after` steps are
/// done never nest an import deeper than the sequential walk does.
std::vector<InterfaceStep> interfaces_first_order(db::Database &db,
                                                  std::span<const db::UnitInfoId> roots,
                                                  bool implementations);

} // namespace kestrine
