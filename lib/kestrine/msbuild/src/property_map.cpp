/*
 * Stores properties under names that compare without ASCII case: index_ maps a name to its
 * position in entries_, which holds the values in order of first insertion. Hash and Eq fold
 * letters alike, as they must for equal names to be found in the same bucket.
 */
#include "kestrine/msbuild/property_map.h"

namespace kestrine::msbuild {
namespace {
inline unsigned char lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }
} // namespace

size_t PropertyMap::Hash::operator()(std::string_view name) const {
  uint64_t h = 1469598103934665603ull; // FNV-1a
  for (char c : name) {
    h ^= lower(static_cast<unsigned char>(c));
    h *= 1099511628211ull;
  }
  return static_cast<size_t>(h ^ (h >> 29));
}

bool PropertyMap::Eq::operator()(std::string_view a, std::string_view b) const {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

void PropertyMap::insert(std::string_view name, std::string value) {
  auto it = index_.find(name);
  if (it != index_.end()) {
    // Only the value changes; the entry keeps its position and the spelling it was first given.
    entries_[it->second].second = std::move(value);
    return;
  }
  index_.emplace(std::string(name), static_cast<uint32_t>(entries_.size()));
  entries_.emplace_back(compact_text::CompactText(name), std::move(value));
}

const std::string *PropertyMap::get(std::string_view name) const {
  auto it = index_.find(name);
  return it == index_.end() ? nullptr : &entries_[it->second].second;
}

} // namespace kestrine::msbuild
