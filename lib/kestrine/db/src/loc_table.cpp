/*
 * Stores source positions as flat entries and turns them into file, line and column ranges. Entry
 * ids are one-based positions in `entries_`, which leaves 0 free to mean none. A symbol is looked
 * up through `index_`, which holds a slot number in `index_order_`, so the references keep their
 * insertion order. Named entries go to a separate list that `find` doesn't search.
 */
#include "kestrine/db/loc_table.h"

#include "kestrine/db/entities.h"
#include "support/fatal.h"

namespace kestrine::db {

std::string LocName::display() const {
  switch (tag) {
  case Tag::Header: return fmt::format("{} {}", main_source_kind_text(kind), name.view());
  case Tag::Requires: return "requires";
  case Tag::CompactName:
  case Tag::PlainName: return name.str();
  case Tag::OwnedName: return owned;
  case Tag::InterfaceSection: return "interface section";
  case Tag::ImplementationSection: return "implementation section";
  case Tag::InitializationSection: return "initialization section";
  case Tag::FinalizationSection: return "finalization section";
  case Tag::FinalEnd: return "end";
  }
  return {};
}

LocEntryId LocTable::append(LocEntry e) {
  // Checked before the push, so the new id, which equals the new size, can't exceed
  // `kMaxLocEntries`.
  KESTRINE_ASSERT(entries_.size() < kMaxLocEntries,
                  "assertion failed: value <= Self::MAX_VALUE as usize");
  entries_.push_back(e);
  return static_cast<LocEntryId>(entries_.size());
}

void LocTable::push_keyed(types::SymId sym, SourcePos start, SourcePos end, SourcePos name_start,
                          uint32_t name_length) {
  LocEntryId id = append({start, end, name_start, name_length, sym});
  auto [it, inserted] = index_.try_emplace(sym, index_order_.size());
  if (inserted) {
    index_order_.push_back({sym, LocRef{id, 0}});
    return;
  }
  // A symbol keeps just its first and latest entry. Pushes with ids 1, 4 and 6 give latest 1 and
  // first 0, then 4 and 1, then 6 and 1.
  LocRef &ref = index_order_[it->second].second;
  if (ref.first == 0)
    ref.first = ref.latest;
  ref.latest = id;
}

void LocTable::push_named(LocName name, SourcePos start, SourcePos end, SourcePos name_start,
                          uint32_t name_length) {
  LocEntryId id = append({start, end, name_start, name_length, {}});
  named_.push_back({std::move(name), id});
}

void LocTable::link_forward(types::SymId a, types::SymId b) {
  // `b` receives a snapshot: entries pushed for `a` later don't reach it, and any reference `b`
  // already had is replaced.
  std::optional<LocRef> ref = find(a);
  if (!ref)
    return;
  auto [it, inserted] = index_.try_emplace(b, index_order_.size());
  if (inserted)
    index_order_.push_back({b, *ref});
  else
    index_order_[it->second].second = *ref;
  linked_.insert(b);
}

std::optional<LocRef> LocTable::find(types::SymId sym) const {
  auto it = index_.find(sym);
  if (it == index_.end())
    return std::nullopt;
  return index_order_[it->second].second;
}

const LocEntry &LocTable::get(LocEntryId id) const {
  KESTRINE_ASSERT(id != 0 && id <= entries_.size(), "location entry id out of range");
  return entries_[id - 1];
}

ResolvedLoc resolve_loc(const LocEntry &entry, const SourceMap &map, LineMapSource &lines) {
  FileLoc name = map.resolve_range(entry.name_start, entry.name_length);
  LineColRange name_range = lines.line_map(name.file).range_line_cols(name.start, name.length);
  auto file_id = [](kestrine::SourceFile f) { return types::SourceFileId::from_u32(f.id); };
  FileOffset start = map.resolve_offset(entry.start);
  FileOffset end = map.resolve_offset(entry.end);
  // The whole range needs both ends and the name in one file, in order; offsets 100 and 140 give a
  // length of 40. Otherwise the name's range stands in for it, which also keeps the
  // unsigned-looking length from being computed backwards.
  if (start.file == end.file && start.file == name.file && end.offset >= start.offset) {
    LineColRange whole =
        lines.line_map(start.file).range_line_cols(start.offset, end.offset - start.offset);
    return {file_id(start.file), whole, name_range};
  }
  return {file_id(name.file), name_range, name_range};
}

} // namespace kestrine::db
