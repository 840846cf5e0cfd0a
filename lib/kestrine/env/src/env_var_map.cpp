/*
 * Keeps environment variables in insertion order while looking names up without regard to ASCII
 * case. The entries vector holds the first spelling of each name with its latest value; index_
 * maps the lower-cased name to a position in that vector, so both must change together.
 */
#include "kestrine/env/env_var_map.h"

namespace kestrine::env {

std::string ascii_lower(std::string_view name) {
  std::string out(name);
  for (char &c : out)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c + 32);
  return out;
}

void EnvVarMap::insert(std::string_view name, std::string value) {
  auto [it, inserted] = index_.try_emplace(ascii_lower(name), entries_.size());
  if (inserted)
    entries_.emplace_back(std::string(name), std::move(value));
  else
    entries_[it->second].second = std::move(value);
}

const std::string *EnvVarMap::get(std::string_view name) const {
  auto it = index_.find(ascii_lower(name));
  return it == index_.end() ? nullptr : &entries_[it->second].second;
}

bool EnvVarMap::erase(std::string_view name) {
  auto it = index_.find(ascii_lower(name));
  if (it == index_.end())
    return false;
  size_t pos = it->second;
  index_.erase(it);
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(pos));
  // Entries behind the removed one moved down a slot: after erasing position 1 of 3, index 2
  // becomes 1.
  for (auto &[key, index] : index_)
    if (index > pos)
      --index;
  return true;
}

EnvVarMap EnvVarMap::from_pairs(const std::vector<Entry> &pairs) {
  EnvVarMap map;
  for (const auto &[name, value] : pairs)
    map.insert(name, value);
  return map;
}

} // namespace kestrine::env
