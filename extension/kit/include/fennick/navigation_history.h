// The last visited places with back and forward lists, as a browser keeps them.
//
//   TNavigationHistory history;
//   history.Add(a); history.Add(b); history.GoBack();   // Current() == a, forward: {b}
//   history.Add(c);                                      // b is gone; back: {a}
//
// Places are found by identity (the same object), never by their own equality. At most
// `MaxCount` places are kept (10; 0 or less: any number); the oldest leaves first.
#pragma once

#include <memory>
#include <vector>

namespace fennick::navigation {

/// A visited place; its meaning is the caller's.
class ILocation {
public:
  virtual ~ILocation() = default;
};

using ILocationRef = std::shared_ptr<ILocation>;

class TNavigationHistory {
public:
  /// The current place; null when there is none.
  ILocationRef Current() const;
  bool CanGoBack() const { return !back_.empty(); }
  bool CanGoForward() const { return !forward_.empty(); }
  /// Oldest first, the most recent last.
  const std::vector<ILocationRef> &BackList() const { return back_; }
  /// The nearest first.
  const std::vector<ILocationRef> &ForwardList() const { return forward_; }
  const std::vector<ILocationRef> &Items() const { return items_; }
  int CurrentIndex() const { return current_; }
  int MaxCount() const { return max_count_; }
  void SetMaxCount(int count) { max_count_ = count; }

  /// One place back; nothing when there is none.
  void GoBack();
  void GoForward();
  /// A place already kept (picked from a list) becomes current, the lists split around
  /// it; a new one drops the forward places and becomes current.
  void Add(const ILocationRef &location);

private:
  std::vector<ILocationRef> items_;
  std::vector<ILocationRef> back_;
  std::vector<ILocationRef> forward_;
  int current_ = -1;
  int max_count_ = 10;
};

} // namespace fennick::navigation
