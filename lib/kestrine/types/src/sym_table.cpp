/*
 * Maps a name and arity to a symbol, ignoring ASCII case and keeping entries in a meaningful
 * order. entries_ holds the keys and symbols, hashes_ runs parallel to it, and index_ maps a hash
 * to a position once the table outgrows a linear scan. Lookups go through find(), and the
 * inserting methods call it before append(), which does not check for duplicates itself. Each
 * change of order must update all three together.
 */
#include "kestrine/types/sym_table.h"

#include <algorithm>
#include <cstring>

#include "support/ascii.h"

namespace kestrine::types {

namespace {

constexpr char fold(char c) { return ascii_lower(c); }
// Must fold each of the eight bytes just as fold() does, since a name's bytes may take either
// path.
constexpr uint64_t fold_word(uint64_t w) { return ascii_lower_word(w); }

uint64_t mix(uint64_t h, uint64_t word) {
  h ^= word;
  h *= 0x9e3779b97f4a7c15ull;
  return h ^ (h >> 29);
}

// Hashes a byte stream given in pieces eight folded bytes at a time; where the pieces
// are split does not change the hash.
class FoldedHasher {
public:
  void feed(std::string_view bytes) {
    const char *p = bytes.data();
    size_t n = bytes.size();
    // Tops up a partly filled word left by an earlier piece; whole words may be read directly only
    // once fill_ is back to zero.
    while (n > 0 && fill_ > 0) {
      push_byte(*p++);
      --n;
    }
    for (; n >= 8; p += 8, n -= 8) {
      uint64_t w;
      // memcpy allows reading from an unaligned address.
      std::memcpy(&w, p, 8);
      h_ = mix(h_, fold_word(w));
    }
    while (n-- > 0)
      push_byte(*p++);
  }
  uint64_t finish(uint8_t arity) {
    // At most seven bytes are pending, so the top byte is free for their count. That separates "a"
    // from "a" followed by a zero byte, whose pending bits are the same.
    uint64_t h = mix(h_, pending_ ^ (uint64_t{fill_} << 56));
    h = mix(h, arity);
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return h;
  }

private:
  void push_byte(char c) {
    // The first byte goes lowest, which is the layout the memcpy in feed() gives on a
    // little-endian host.
    pending_ |= uint64_t{static_cast<unsigned char>(fold(c))} << (8 * fill_);
    if (++fill_ == 8) {
      h_ = mix(h_, pending_);
      pending_ = 0;
      fill_ = 0;
    }
  }
  uint64_t h_ = 0xcbf29ce484222325ull;
  uint64_t pending_ = 0;
  uint8_t fill_ = 0;
};

} // namespace

// Hashing name and suffix as one stream means "Foo" plus "attribute" hashes like the single name
// "FooAttribute".
uint64_t name_key_hash(std::string_view name, std::string_view suffix, uint8_t arity) {
  FoldedHasher h;
  h.feed(name);
  h.feed(suffix);
  return h.finish(arity);
}

bool SymTable::SlotEq::operator()(const Slot &a, const Probe &p) const {
  if (a.hash != p.hash)
    return false;
  const NameKey &key = (*p.entries)[a.position].key;
  std::string_view name = key.name;
  // The length test comes first: with equal total lengths the two prefix tests amount to full
  // equality, and substr() cannot start past the end.
  return key.arity == p.arity && name.size() == p.name.size() + p.suffix.size() &&
         ascii_istarts_with(name, p.name) &&
         ascii_istarts_with(name.substr(p.name.size()), p.suffix);
}

std::optional<uint32_t> SymTable::find(const Probe &p) const {
  // An empty index means the table has not yet passed kLinearEntries, not that it holds nothing.
  if (index_.empty()) {
    // A small table: its hashes side by side are quicker to scan than a probe of a set.
    for (size_t i = 0; i < hashes_.size(); ++i)
      if (hashes_[i] == p.hash && SlotEq{}(Slot{p.hash, static_cast<uint32_t>(i)}, p))
        return static_cast<uint32_t>(i);
    return std::nullopt;
  }
  auto it = index_.find(p);
  return it == index_.end() ? std::nullopt : std::optional(it->position);
}

// The caller must already know that the key is absent and pass the hash that belongs to it.
void SymTable::append(NameKey key, uint64_t hash, SymId sym) {
  entries_.push_back({std::move(key), sym});
  hashes_.push_back(hash);
  if (!index_.empty()) {
    index_.insert(Slot{hash, static_cast<uint32_t>(entries_.size() - 1)});
  } else if (entries_.size() > kLinearEntries) {
    // The first entry past the limit builds the index for all entries, including the one just
    // added; later calls insert only their own slot.
    index_.reserve(entries_.size() * 2);
    for (size_t i = 0; i < entries_.size(); ++i)
      index_.insert(Slot{hashes_[i], static_cast<uint32_t>(i)});
  }
}

// An existing entry keeps its position and its first spelling; only the symbol changes. Returns
// the replaced symbol, or a default SymId if the key was new.
SymId SymTable::insert_replace(std::string_view name, uint8_t arity, SymId sym) {
  Probe p = probe(name, {}, arity);
  if (std::optional<uint32_t> position = find(p)) {
    SymId previous = entries_[*position].sym;
    entries_[*position].sym = sym;
    return previous;
  }
  append(NameKey{compact_text::CompactText(name), arity}, p.hash, sym);
  return {};
}

// Like insert_replace(), but an existing entry moves to the end. The result holds the replaced
// symbol and the position where the entry was before the move, or its new position if it was just
// added.
SymTable::MoveResult SymTable::insert_moving(std::string_view name, uint8_t arity, SymId sym) {
  Probe p = probe(name, {}, arity);
  std::optional<uint32_t> found = find(p);
  if (!found) {
    append(NameKey{compact_text::CompactText(name), arity}, p.hash, sym);
    return {SymId(), entries_.size() - 1};
  }
  size_t position = *found;
  SymId previous = entries_[position].sym;
  entries_[position].sym = sym;
  // Already last, so neither the index nor the order needs work.
  if (position + 1 == entries_.size())
    return {previous, position};
  if (!index_.empty()) {
    // Renumber the entries that move up, then the moved entry.
    const Slot *s = &*index_.find(PositionProbe{p.hash, static_cast<uint32_t>(position)});
    s->position = UINT32_MAX; // out of the way while the others move up
    // With A, B, C, D and B moving, C goes from 2 to 1, D from 3 to 2, and B ends at 3. Going
    // upwards keeps positions distinct among slots with equal hashes. This must run before the
    // rotation, since hashes_[i] is read by old position.
    for (size_t i = position + 1; i < entries_.size(); ++i)
      index_.find(PositionProbe{hashes_[i], static_cast<uint32_t>(i)})->position =
          static_cast<uint32_t>(i - 1);
    s->position = static_cast<uint32_t>(entries_.size() - 1);
  }
  auto at = [&](auto &v) { return v.begin() + static_cast<ptrdiff_t>(position); };
  // Rotating left by one from the old position closes the gap and puts the entry last: A, C, D, B.
  // Both vectors need the same rotation to stay parallel.
  std::rotate(at(entries_), at(entries_) + 1, entries_.end());
  std::rotate(at(hashes_), at(hashes_) + 1, hashes_.end());
  return {previous, position};
}

SymId SymTable::get(std::string_view name, uint8_t arity) const {
  std::optional<uint32_t> position = find(probe(name, {}, arity));
  return position ? entries_[*position].sym : SymId();
}

// Saves rehashing when the caller already has the hash. It must be the one for this name and
// arity, as a different value simply misses.
SymId SymTable::get_hashed(std::string_view name, uint8_t arity, uint64_t hash) const {
  std::optional<uint32_t> position = find(Probe{hash, name, {}, arity, &entries_});
  return position ? entries_[*position].sym : SymId();
}

// Finds "FooAttribute" when asked for "Foo", without building the joined string. Only arity 0 is
// searched.
SymId SymTable::get_attribute(std::string_view name) const {
  std::optional<uint32_t> position = find(probe(name, "attribute", 0));
  return position ? entries_[*position].sym : SymId();
}

bool operator==(const SymTable &a, const SymTable &b) {
  // Order counts, so the same entries in another sequence compare unequal. The hashes and the
  // index are derived from the entries and need no comparison.
  return std::equal(a.entries_.begin(), a.entries_.end(), b.entries_.begin(), b.entries_.end(),
                    [](const SymTable::Entry &x, const SymTable::Entry &y) {
                      return x.sym == y.sym && x.key.arity == y.key.arity &&
                             x.key.name == y.key.name;
                    });
}

} // namespace kestrine::types
