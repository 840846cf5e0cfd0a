/*
 * Builds the tree of namespace nodes through which a unit finds dotted unit names. A name is split
 * at its dots, and each part is looked up in, or added to, the table of the node before it,
 * starting from the unit's own namespaces. Names with a common start share nodes, and the node of
 * the last part holds the unit info. Adding a used unit registers its names this way and then
 * appends it to the unit's uses.
 */
#include "kestrine/sema/unit_names.h"

#include <memory>
#include <string>

#include "kestrine/db/model.h"
#include "support/fatal.h"

namespace kestrine::sema {

using types::SymKind;
using types::SymTable;
using types::TyData;
using types::TyId;
using types::UnitId;
using types::UnitInfoId;

namespace {

/// The table that holds the next name part under `container`.
SymTable &container_table(db::Database &db, UnitId unit, TyId container) {
  const TyData &data = db.ty_data(container).data;
  if (const auto *u = data.get<TyData::Unit>()) {
    KESTRINE_ASSERT(u->unit == unit, "assertion failed: *unit == self.unit");
    return db.unit_data_for_update(unit).namespaces;
  }
  if (const auto *scope = data.get<TyData::Scope>(); scope && scope->table)
    return *scope->table;
  kestrine::fatal("entered unreachable code: Expect namespace or unit");
}

} // namespace

void register_unit_name(db::Database &db, UnitId unit, std::string_view name, UnitInfoId info,
                        bool module_flag) {
  TyId container = db.unit_ty(unit);
  for (size_t start = 0;;) {
    size_t dot = name.find('.', start);
    std::string_view part =
        name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // "Demo.Util" takes two rounds: "Demo" with the dot at 4, then "Util" from 5, where no further
    // dot is found.
    bool last = dot == std::string_view::npos;
    if (types::SymId existing = container_table(db, unit, container).get(part, 0)) {
      container = db.sym_ty(existing);
      KESTRINE_ASSERT(container, "namespace node without a type");
      if (last) {
        auto *scope = std::get_if<TyData::Scope>(&db.ty_data_for_update(container).data.payload);
        if (!scope)
          kestrine::fatal("entered unreachable code: Expect namespace");
        // The node may stem from a longer name: after "A.B", registering "A" fills in the info
        // here and keeps the table that holds B. Registering a name again replaces its info.
        scope->unit = info;
      }
    } else {
      types::SymId node = db::new_sym(db, part, SymKind::simple(SymKind::Tag::Namespace),
                                      types::Visibility::Public, module_flag ? 0 : 1, {}, {});
      TyData scope{TyData::Scope{std::make_shared<SymTable>(), last ? info : UnitInfoId()}};
      TyId node_ty = db.new_ty(types::Ty{std::move(scope), node, {}});
      // The type is set before the node enters the table, because a later walk asserts that a node
      // it finds has one.
      db.set_sym_ty(node, node_ty);
      // Read the table again: creating records may have moved the container's.
      container_table(db, unit, container).insert_replace(part, 0, node);
      container = node_ty;
    }
    if (last)
      return;
    start = dot + 1;
  }
}

void add_used_unit(db::Database &db, UnitId unit, std::string_view written, UnitInfoId info,
                   bool module_flag) {
  std::string declared(db.unit_info_data(info).name);
  // A used unit can be found under its declared name as well as the written one. Names that differ
  // only in ASCII case are registered once, as written.
  if (!types::ascii_iequals(declared, written))
    register_unit_name(db, unit, declared, info, module_flag);
  register_unit_name(db, unit, written, info, module_flag);
  db.unit_data_for_update(unit).uses.push_back(info);
}

} // namespace kestrine::sema
