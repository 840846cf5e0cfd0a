// Where the documentation comments of a unit lie in one source file, as protocol ranges
// of zero-based lines and byte columns, produced one at a time.
//
//   for (Range r : range::doc_comment_ranges(db, intf, unit, source_map, file))
//     folds.push_back(r);   // "/// a\r\n  /// b\r\n" at line 3 -> {3,0}-{5,0}
//
// The interface part's comments come first, then the full parse's, each unit in the
// order of its comment map (which has none). Comments in other files (an include file
// when the main file is asked, and the reverse) are skipped; nothing is sorted, merged
// or deduplicated.
#pragma once

#include <cstddef>
#include <iterator>
#include <optional>

#include "kestrine/db/database.h"
#include "kestrine/server/lsp_records.h"
#include "kestrine/source/source_map.h"

namespace quillstone::range {

using kestrine::server::Range;

/// The lazy sequence of `doc_comment_ranges`. It reads the units' comment maps and the
/// file's line map on demand: the database handle, the units' records and the source
/// map must outlive it, unchanged (one snapshot).
class DocCommentRanges {
public:
  class iterator {
  public:
    using value_type = Range;
    using difference_type = std::ptrdiff_t;
    using iterator_category = std::input_iterator_tag;

    iterator() = default;
    Range operator*() const { return current_; }
    iterator &operator++() {
      owner_->advance(*this);
      return *this;
    }
    void operator++(int) { ++*this; }
    friend bool operator==(const iterator &a, std::default_sentinel_t) { return a.done_; }

  private:
    friend class DocCommentRanges;
    using MapIter = decltype(kestrine::db::Unit::doc_comments)::const_iterator;
    const DocCommentRanges *owner_ = nullptr;
    size_t unit_ = 0; ///< index into the owner's units
    MapIter entry_{};
    bool started_ = false;
    bool done_ = true;
    Range current_{};
  };

  DocCommentRanges(kestrine::db::Database &db, const kestrine::db::Unit *intf,
                   const kestrine::db::Unit *unit, const kestrine::SourceMap &map,
                   kestrine::db::SourceFileId file)
      : db_(&db), units_{intf, unit}, map_(&map), file_(file) {}

  iterator begin() const;
  std::default_sentinel_t end() const { return {}; }

private:
  void advance(iterator &it) const;

  kestrine::db::Database *db_;
  const kestrine::db::Unit *units_[2];
  const kestrine::SourceMap *map_;
  kestrine::db::SourceFileId file_;
};

/// The ranges of the comments of `intf` (the interface part, may be absent) and `unit`
/// (the full parse, may be absent) that lie in `file`, both resolved through `map`, the
/// full parse's source map. Costs nothing until iterated; one entry per step.
DocCommentRanges doc_comment_ranges(kestrine::db::Database &db,
                                    std::optional<kestrine::db::UnitId> intf,
                                    std::optional<kestrine::db::UnitId> unit,
                                    const kestrine::SourceMap &map,
                                    kestrine::db::SourceFileId file);

} // namespace quillstone::range
