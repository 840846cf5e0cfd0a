/*
 * Holds a set of names compared without regard to ASCII case. Several holders can share one set
 * for reading; insert and remove take a private copy first, and only when the contents will really
 * change.
 */
#include "kestrine/sema/define_set.h"

#include <absl/hash/hash.h>

#include "support/ascii.h"

namespace kestrine {

// Case is folded before mixing because names equal under Eq must hash alike: DEBUG and debug do.
size_t DefineSet::Hash::operator()(std::string_view s) const {
  size_t h = 1469598103934665603ull;
  for (char c : s)
    h = (h ^ static_cast<unsigned char>(ascii_lower(c))) * 1099511628211ull;
  return h;
}

bool DefineSet::Eq::operator()(std::string_view a, std::string_view b) const {
  return ascii_iequals(a, b);
}

DefineSet::Set &DefineSet::own() {
  if (!names_)
    names_ = std::make_shared<Set>();
  else if (names_.use_count() > 1)
    names_ = std::make_shared<Set>(*names_);
  return *names_;
}

void DefineSet::insert(std::string_view name) {
  if (!name.empty() && !contains(name))
    own().insert(compact_text::CompactText(name));
}

void DefineSet::remove(std::string_view name) {
  if (!contains(name))
    return;
  // Search after own(), which may swap in a copy; an iterator into the old set would be invalid
  // here.
  Set &names = own();
  names.erase(names.find(name));
}

bool DefineSet::contains(std::string_view name) const {
  return !name.empty() && names_ && names_->contains(name);
}

} // namespace kestrine
