/*
 * Keeps a history of visited locations as in a browser. `items_` holds them in order, `current_`
 * is the index of the present one, and `back_` and `forward_` repeat what lies before and after
 * it. Each move must update lists and index together.
 */
#include "fennick/navigation_history.h"

#include <algorithm>

namespace fennick::navigation {

namespace {
void RemoveFrom(std::vector<ILocationRef> &list, const ILocationRef &location) {
  auto it = std::find(list.begin(), list.end(), location);
  if (it != list.end())
    list.erase(it);
}
} // namespace

ILocationRef TNavigationHistory::Current() const {
  if (current_ < 0 || static_cast<size_t>(current_) >= items_.size())
    return nullptr;
  return items_[static_cast<size_t>(current_)];
}

void TNavigationHistory::GoBack() {
  if (back_.empty())
    return;
  // `Current` has to be read before the index changes.
  forward_.insert(forward_.begin(), Current());
  back_.pop_back();
  --current_;
}

void TNavigationHistory::GoForward() {
  if (forward_.empty())
    return;
  back_.push_back(Current());
  forward_.erase(forward_.begin());
  ++current_;
}

void TNavigationHistory::Add(const ILocationRef &location) {
  if (!location)
    return;
  auto found = std::find(items_.begin(), items_.end(), location);
  // A known location is jumped to, not added twice: with a, b, c, d, adding b leaves a behind and
  // c, d ahead.
  if (found != items_.end()) {
    auto n = found - items_.begin();
    current_ = static_cast<int>(n);
    back_.assign(items_.begin(), found);
    forward_.assign(found + 1, items_.end());
    return;
  }
  // A new location discards what lay ahead: at b in a, b, c, adding d gives a, b, d.
  for (const ILocationRef &ahead : forward_)
    RemoveFrom(items_, ahead);
  forward_.clear();
  if (ILocationRef current = Current())
    back_.push_back(current);
  items_.push_back(location);
  current_ = static_cast<int>(items_.size()) - 1;
  // One addition exceeds the limit by at most one, so dropping the oldest is enough; the index
  // shifts with it. A limit of 0 or less means none.
  if (max_count_ > 0 && items_.size() > static_cast<size_t>(max_count_)) {
    RemoveFrom(back_, items_.front());
    items_.erase(items_.begin());
    --current_;
  }
}

} // namespace fennick::navigation
