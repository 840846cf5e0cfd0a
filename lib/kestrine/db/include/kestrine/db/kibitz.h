// The completion cursor the database holds, and the parse mode it gives a unit.
//
// The caller of a position request (hover, definition, completion, ...) holds a `Kibitz`
// {mode, unit, pos} for the request's length with a `KibitzScope`; the unit under the
// cursor is then parsed in `ParseMode::cursor` and the parse stops there. Every other
// unit parses plainly:
//
//   fmt::format("{}", Kibitz{KibitzMode::Hover, info, {file, 120}})
//     == "Kibitz { mode: Hover, unit: UnitInfo(Id { value: 2 }), pos: FileOffset { file:
//         SourceFile(Id { value: 3 }), offset: 120 } }"
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <fmt/format.h>

#include "kestrine/source/source_pos.h"
#include "kestrine/types/ids.h"

namespace kestrine::db {

enum class KibitzMode : uint8_t {
  Hover = 0,
  Definition = 1,
  TypeDefinition = 2,
  Implementation = 3,
  TypeHierarchy = 4,
  Completion = 5,
  Signature = 6,
};
/// The mode byte that stands for no cursor.
inline constexpr uint8_t kNoKibitz = 7;
std::string_view kibitz_mode_name(KibitzMode m);

struct Kibitz {
  KibitzMode mode = KibitzMode::Hover;
  types::UnitInfoId unit;
  FileOffset pos;
  friend bool operator==(const Kibitz &, const Kibitz &) = default;
};

class Database;

/// Sets the database's cursor and puts back the one it replaced (none, usually) on every
/// way out. Both are writes, which wait until every snapshot is dropped: take the
/// request's snapshot inside the scope and drop it first.
class KibitzScope {
public:
  KibitzScope(Database &db, const Kibitz &cursor);
  KibitzScope(const KibitzScope &) = delete;
  KibitzScope &operator=(const KibitzScope &) = delete;
  ~KibitzScope();

private:
  Database &db_;
  std::optional<Kibitz> outer_;
};

/// How one parse of a unit runs: the value of `unit_parse_mode`.
struct ParseMode {
  enum class Tag : uint8_t { Plain = 0, Cursor = 1 };
  Tag tag = Tag::Plain;
  bool build_tree = false;             ///< Plain
  bool parse_bodies = true;            ///< Plain
  bool parse_flag = true;              ///< Plain
  KibitzMode mode = KibitzMode::Hover; ///< Cursor
  uint32_t pos = 0;                    ///< Cursor: offset in the unit's main file
  kestrine::SourceFile pos_file;       ///< Cursor

  static ParseMode plain(bool build_tree, bool parse_bodies, bool parse_flag) {
    return {Tag::Plain, build_tree, parse_bodies, parse_flag, KibitzMode::Hover, 0, {}};
  }
  static ParseMode cursor(KibitzMode mode, FileOffset pos) {
    return {Tag::Cursor, false, true, true, mode, pos.offset, pos.file};
  }
  friend bool operator==(const ParseMode &, const ParseMode &) = default;
};

} // namespace kestrine::db

template <> struct fmt::formatter<kestrine::db::KibitzMode> : fmt::formatter<std::string_view> {
  auto format(kestrine::db::KibitzMode m, fmt::format_context &ctx) const {
    return fmt::formatter<std::string_view>::format(kestrine::db::kibitz_mode_name(m), ctx);
  }
};
template <> struct fmt::formatter<kestrine::db::Kibitz> : fmt::formatter<std::string_view> {
  auto format(const kestrine::db::Kibitz &k, fmt::format_context &ctx) const {
    return fmt::format_to(
        ctx.out(),
        "Kibitz {{ mode: {}, unit: {}, pos: FileOffset {{ file: SourceFile(Id {{ value: {} }}), "
        "offset: {} }} }}",
        k.mode, k.unit, k.pos.file.id, k.pos.offset);
  }
};
