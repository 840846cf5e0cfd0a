/*
 * Range checks for ids, ingredient kinds and revisions; a value outside its range ends in a fatal
 * error instead of wrapping or being cast.
 */
#include "kestrine/incr/id.h"

#include <fmt/format.h>

#include "kestrine/incr/revision.h"
#include "support/fatal.h"

namespace kestrine::incr {

Id Id::from_index(uint32_t index, std::source_location where) {
  if (index >= kMaxU32) [[unlikely]]
    kestrine::fatal("assertion failed: x < Self::MAX_U32", where);
  // Stored one higher than the index, so index 0 becomes 1 and a stored 0 never comes from here.
  return Id(index + 1);
}

void Id::assert_singleton(Id id) {
  // A singleton has index 0, stored as 1. The message shows the index, so a stored 3 is reported
  // as 2.
  if (id.as_u32() != 1) [[unlikely]]
    kestrine::fatal(
        fmt::format("assertion `left == right` failed\n  left: {}\n right: 0", id.as_u32() - 1));
}

std::string_view ingredient_kind_name(IngredientKind kind) {
  switch (kind) {
  case IngredientKind::Interned: return "Interned";
  case IngredientKind::Input: return "Input";
  case IngredientKind::Singleton: return "Singleton";
  case IngredientKind::Tracked: return "Tracked";
  case IngredientKind::Query: return "Query";
  }
  return "?";
}

IngredientKind IngredientIndex::kind() const {
  uint16_t k = kind_number();
  // Checked before the cast because DatabaseStorage uses the kind as an array index.
  if (k >= kIngredientKindCount) [[unlikely]]
    kestrine::fatal(fmt::format("Invalid ingredient kind {}", k));
  return static_cast<IngredientKind>(k);
}

namespace detail {
void zero_revision() { kestrine::fatal("revision 0 read from a revision cell"); }
} // namespace detail

Revision Revision::next() const {
  if (n_ == UINT64_MAX) [[unlikely]]
    kestrine::fatal("revision counter overflow");
  return Revision(n_ + 1);
}

} // namespace kestrine::incr
