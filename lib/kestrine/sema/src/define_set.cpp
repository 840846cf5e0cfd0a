#include "kestrine/sema/define_set.h"

#include <absl/hash/hash.h>

namespace kestrine {

namespace {
char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
} // namespace

size_t DefineSet::Hash::operator()(std::string_view s) const {
  size_t h = 1469598103934665603ull;
  for (char c : s) h = (h ^ static_cast<unsigned char>(fold(c))) * 1099511628211ull;
  return h;
}

bool DefineSet::Eq::operator()(std::string_view a, std::string_view b) const {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

void DefineSet::insert(std::string_view name) {
  if (!name.empty() && !names_.contains(name)) names_.emplace(name);
}

void DefineSet::remove(std::string_view name) {
  auto it = names_.find(name);
  if (it != names_.end()) names_.erase(it);
}

bool DefineSet::contains(std::string_view name) const {
  return !name.empty() && names_.contains(name);
}

} // namespace kestrine
