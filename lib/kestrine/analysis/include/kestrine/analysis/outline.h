// The two trees of the declarations of one source file. The outline (`OutlineItem`)
// backs the language server's document symbols; the structure (`StructureItem`) backs
// the documentation editor's structure view. Both list the unit's symbols with their
// members and the unit's named regions (heading, sections, clauses, names in clauses):
//
//   unit Shapes; interface uses Types; type TShape = class procedure Draw; end; ...
//   outline::document_outline(db, project, file)
//     -> "unit Shapes", "interface section", "interface uses" [children "Types"],
//        "TShape" [children "Draw"], "implementation section", "end"
//
// The outline's top level is ordered by the start of each item's location; the
// structure lists every symbol item before every named region (kind 33), each group by
// the start of its declaration. Children keep declaration order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "compact_text/compact_text.h"
#include "kestrine/db/database.h"
#include "kestrine/db/loc_table.h"

namespace kestrine::analysis {

/// A file (null: no location), the whole declaration and its name.
using DeclLocation = db::ResolvedLoc;

enum class OutlineItemTag : uint8_t { Symbol = 0, Part = 1, PackageName = 2, UnitName = 3 };

/// The kind codes of named regions in the outline.
enum class OutlinePart : uint8_t {
  Heading = 0,
  InterfaceSection = 1,
  ImplementationSection = 2,
  InitializationSection = 3,
  FinalizationSection = 4,
  Clause = 5,
  Requires = 6,
};

/// The visibility byte of an outline item that is no symbol.
inline constexpr uint8_t kOutlineNoVisibility = 7;
/// The kind of a structure item that is a named region.
inline constexpr uint8_t kStructureNamedKind = 33;

struct OutlineItem {
  compact_text::CompactText name;
  std::optional<compact_text::CompactText> detail;
  std::optional<std::string> documentation;
  DeclLocation location; ///< the implementation when there is one in a file, else the declaration
  DeclLocation
      declaration; ///< the declaration when `location` is the implementation; else null file
  OutlineItemTag tag = OutlineItemTag::Symbol;
  uint8_t kind = 0; ///< `db::sym_outline_kind`, or an `OutlinePart` code
  uint8_t visibility = kOutlineNoVisibility;
  std::vector<OutlineItem> children;

  /// `declaration` when it has a file, else `location`: a symbol's declared name.
  const DeclLocation &selection_range() const { return declaration.file ? declaration : location; }
};

struct StructureItem {
  compact_text::CompactText name;
  std::optional<compact_text::CompactText> detail;
  std::optional<compact_text::CompactText> documentation_id; ///< with its kind prefix
  std::optional<compact_text::CompactText> cref_key;
  std::optional<std::string> documentation;
  DeclLocation declaration;
  DeclLocation implementation; ///< null file when there is none
  bool is_overload = false;
  uint8_t visibility = 4; ///< Public for named regions
  uint8_t kind = kStructureNamedKind;
  std::vector<StructureItem> children;
};

namespace outline {
/// The top-level items of `file` as `project` parses it; empty (with an error event)
/// when the unit has no source map. A symbol without a location entry is left out with
/// an error event. The engine's cancellation propagates.
std::vector<OutlineItem> document_outline(db::Database &db, types::ProjectId project,
                                          types::SourceFileId file);
/// The item of one symbol and its members; none when the table has no entry for it (an
/// error event) or it is the scope copy of an enumeration member.
std::optional<OutlineItem> symbol_item(db::Database &db, types::SymId sym,
                                       const db::LocTable &table, const SourceMap &map);
} // namespace outline

namespace structure {
/// The top-level items of `file` as `project` parses it; empty when the unit has no
/// source map. The engine's cancellation propagates.
std::vector<StructureItem> file_structure(db::Database &db, types::ProjectId project,
                                          types::SourceFileId file);
std::optional<StructureItem> symbol_item(db::Database &db, types::SymId sym,
                                         const db::LocTable &table, const SourceMap &map);
} // namespace structure

/// The line maps of the database's files, for `db::resolve_loc`.
class DbLineMaps final : public db::LineMapSource {
public:
  explicit DbLineMaps(db::Database &db) : db_(db) {}
  const LineMap &line_map(kestrine::SourceFile file) override;

private:
  db::Database &db_;
};

} // namespace kestrine::analysis
