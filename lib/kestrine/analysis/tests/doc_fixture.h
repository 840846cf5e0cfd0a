// A small documented unit built record by record, for the tests of checking, rendering
// and hover: one source file whose text is set on the database, a unit with a source map,
// and symbols whose "///" comments are found in the text.
//
//   DocUnit u(db, "/src/Shapes.pas", text);      // before any query runs
//   in_query(db, 1, [&] {
//     u.build("Shapes");
//     SymId draw = u.add("Draw", SymKind::method(MethodKind::Procedure), u.sym(), "///
//     <summary>Draws");
//   });
#pragma once

#include <string>
#include <string_view>

#include "kestrine/db/database.h"
#include "kestrine/types/sym.h"

namespace kestrine::analysis::testing {

class DocUnit {
public:
  /// Registers the file and its text; a write, so call it before any query runs.
  DocUnit(db::Database &db, std::string path, std::string text);

  /// Makes the unit (inside a query).
  void build(std::string_view name);
  /// A declaration of the unit (or a member when `parent` is a type): `comment_start` is
  /// the text where its "///" block starts, running to the end of the last "///" line
  /// that follows; none when empty.
  types::SymId add(std::string_view name, types::SymKind kind, types::SymId parent,
                   std::string_view comment_start);

  types::UnitId unit() const { return unit_; }
  types::SymId sym() const { return sym_; }
  types::SourceFileId file() const { return file_; }
  const std::string &text() const { return text_; }

private:
  db::Database &db_;
  std::string path_;
  std::string text_;
  types::SourceFileId file_;
  types::UnitId unit_;
  types::SymId sym_;
};

} // namespace kestrine::analysis::testing
