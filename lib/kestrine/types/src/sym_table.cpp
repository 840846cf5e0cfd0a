#include "kestrine/types/sym_table.h"

#include <algorithm>

namespace kestrine::types {

namespace {

constexpr char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

constexpr uint64_t kPrime = 0x100000001b3ull;

uint64_t feed(uint64_t h, std::string_view bytes) {
  for (char c : bytes)
    h = (h ^ static_cast<unsigned char>(fold(c))) * kPrime;
  return h;
}

// Spreads the bits so that the table's low and high hash bits both vary.
uint64_t finish(uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ull;
  h ^= h >> 33;
  return h;
}

bool iequals_prefix(std::string_view text, std::string_view prefix) {
  for (size_t i = 0; i < prefix.size(); ++i)
    if (fold(text[i]) != fold(prefix[i]))
      return false;
  return true;
}

} // namespace

bool ascii_iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && iequals_prefix(a, b);
}

uint64_t name_key_hash(std::string_view name, std::string_view suffix, uint8_t arity) {
  uint64_t h = feed(feed(0xcbf29ce484222325ull, name), suffix);
  h = (h ^ arity) * kPrime;
  return finish(h);
}

bool SymTable::SlotEq::operator()(const Slot& a, const Probe& p) const {
  if (a.hash != p.hash)
    return false;
  const NameKey& key = (*p.entries)[a.position].key;
  std::string_view name = key.name;
  return key.arity == p.arity && name.size() == p.name.size() + p.suffix.size() && iequals_prefix(name, p.name) &&
         iequals_prefix(name.substr(p.name.size()), p.suffix);
}

const SymTable::Slot* SymTable::find(const Probe& p) const {
  auto it = index_.find(p);
  return it == index_.end() ? nullptr : &*it;
}

SymId SymTable::insert_replace(std::string_view name, uint8_t arity, SymId sym) {
  Probe p = probe(name, {}, arity);
  if (const Slot* s = find(p)) {
    SymId previous = entries_[s->position].sym;
    entries_[s->position].sym = sym;
    return previous;
  }
  entries_.push_back({NameKey{compact_text::CompactText(name), arity}, sym});
  index_.insert(Slot{p.hash, static_cast<uint32_t>(entries_.size() - 1)});
  return {};
}

SymTable::MoveResult SymTable::insert_moving(std::string_view name, uint8_t arity, SymId sym) {
  Probe p = probe(name, {}, arity);
  const Slot* s = find(p);
  if (!s) {
    entries_.push_back({NameKey{compact_text::CompactText(name), arity}, sym});
    index_.insert(Slot{p.hash, static_cast<uint32_t>(entries_.size() - 1)});
    return {SymId(), entries_.size() - 1};
  }
  size_t position = s->position;
  SymId previous = entries_[position].sym;
  entries_[position].sym = sym;
  if (position + 1 == entries_.size())
    return {previous, position};
  // Renumber the entries that move up, then the moved entry.
  for (size_t i = position + 1; i < entries_.size(); ++i) {
    const NameKey& k = entries_[i].key;
    find(probe(k.name, {}, k.arity))->position = static_cast<uint32_t>(i - 1);
  }
  s->position = static_cast<uint32_t>(entries_.size() - 1);
  std::rotate(entries_.begin() + static_cast<ptrdiff_t>(position),
              entries_.begin() + static_cast<ptrdiff_t>(position) + 1, entries_.end());
  return {previous, position};
}

SymId SymTable::get(std::string_view name, uint8_t arity) const {
  const Slot* s = find(probe(name, {}, arity));
  return s ? entries_[s->position].sym : SymId();
}

SymId SymTable::get_attribute(std::string_view name) const {
  const Slot* s = find(probe(name, "attribute", 0));
  return s ? entries_[s->position].sym : SymId();
}

bool operator==(const SymTable& a, const SymTable& b) {
  return std::equal(a.entries_.begin(), a.entries_.end(), b.entries_.begin(), b.entries_.end(),
                    [](const SymTable::Entry& x, const SymTable::Entry& y) {
                      return x.sym == y.sym && x.key.arity == y.key.arity && x.key.name == y.key.name;
                    });
}

} // namespace kestrine::types
