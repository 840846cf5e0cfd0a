/*
 * Walks the documentation comments of up to two units and yields the protocol range of each one
 * that lies in the requested file. begin() calls advance() once, so a new iterator already stands
 * on the first match or is done; each increment calls it again, and it resumes from the unit index
 * and map entry kept in the iterator.
 */
#include "quillstone/transform/doc_comment_ranges.h"

#include "kestrine/db/model.h"
#include "kestrine/server/convert.h"

namespace quillstone::range {

DocCommentRanges::iterator DocCommentRanges::begin() const {
  iterator it;
  it.owner_ = this;
  it.done_ = false;
  advance(it);
  return it;
}

void DocCommentRanges::advance(iterator &it) const {
  // Leaving a unit clears started_, so the next unit starts at its own map's begin() and no entry
  // of one map is compared with the end of another.
  for (; it.unit_ < 2; ++it.unit_, it.started_ = false) {
    const kestrine::db::Unit *unit = units_[it.unit_];
    if (!unit)
      continue;
    if (!it.started_) {
      it.entry_ = unit->doc_comments.begin();
      it.started_ = true;
    } else {
      ++it.entry_;
    }
    for (; it.entry_ != unit->doc_comments.end(); ++it.entry_) {
      kestrine::SourceRange r = it.entry_->second;
      // The unit's own records always resolve; a reference that could not is skipped
      // rather than resolved into a wrong place.
      if (r.start == 0 || r.end < r.start)
        continue;
      // Takes a start and a length; the check above keeps the length from going below zero.
      kestrine::FileLoc loc = map_->resolve_range(r.start, r.end - r.start);
      if (loc.file.id != file_.as_u32())
        continue;
      it.current_ = kestrine::server::convert::lsp_range_copy(
          kestrine::db::file_loc_line_col_range(*db_, loc));
      return;
    }
  }
  it.done_ = true;
}

DocCommentRanges doc_comment_ranges(kestrine::db::Database &db,
                                    std::optional<kestrine::db::UnitId> intf,
                                    std::optional<kestrine::db::UnitId> unit,
                                    const kestrine::SourceMap &map,
                                    kestrine::db::SourceFileId file) {
  const kestrine::db::Unit *intf_record = intf && !intf->is_null() ? &db.unit_data(*intf) : nullptr;
  const kestrine::db::Unit *unit_record = unit && !unit->is_null() ? &db.unit_data(*unit) : nullptr;
  return DocCommentRanges(db, intf_record, unit_record, map, file);
}

} // namespace quillstone::range
