// Automata that select the keys of an FST search.
//
// A search walks the map's paths and the automaton side by side: it starts in
// `start()`, feeds every key byte to `next`, reports a key whose final state
// `is_match`, and abandons a path as soon as its state cannot `can_match` any more.
//
//   IgnoreCaseSubsequence a("lb");   // accepts "listbox", "TListBox", "label"
//   ExactKey k("TListBox");          // accepts that key only
//
// States are opaque 64-bit numbers chosen by the automaton.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fst {

class Automaton {
public:
  virtual ~Automaton() = default;
  virtual uint64_t start() const = 0;
  virtual uint64_t next(uint64_t state, uint8_t byte) const = 0;
  /// Whether a key ending in `state` is accepted.
  virtual bool is_match(uint64_t state) const = 0;
  /// False when no continuation from `state` can be accepted; the search prunes there.
  virtual bool can_match(uint64_t state) const = 0;
};

/// Accepts every key.
class AlwaysMatch final : public Automaton {
public:
  uint64_t start() const override { return 0; }
  uint64_t next(uint64_t, uint8_t) const override { return 0; }
  bool is_match(uint64_t) const override { return true; }
  bool can_match(uint64_t) const override { return true; }
};

/// Accepts exactly one key, byte for byte. Keeps a copy of the key.
class ExactKey final : public Automaton {
public:
  explicit ExactKey(std::string_view key) : key_(key) {}
  uint64_t start() const override { return 0; }
  uint64_t next(uint64_t state, uint8_t byte) const override;
  bool is_match(uint64_t state) const override { return state == key_.size(); }
  bool can_match(uint64_t state) const override { return state != kDead; }

private:
  static constexpr uint64_t kDead = UINT64_MAX;
  std::string key_;
};

/// Accepts the keys that begin with a prefix, byte for byte. Keeps a copy of it.
class StartsWith final : public Automaton {
public:
  explicit StartsWith(std::string_view prefix) : prefix_(prefix) {}
  uint64_t start() const override { return 0; }
  uint64_t next(uint64_t state, uint8_t byte) const override;
  bool is_match(uint64_t state) const override { return state == prefix_.size(); }
  bool can_match(uint64_t state) const override { return state != kDead; }

private:
  static constexpr uint64_t kDead = UINT64_MAX;
  std::string prefix_;
};

/// Accepts the keys that contain the query as a subsequence, with A-Z and a-z equal.
/// The state is the number of query bytes matched so far, taken greedily; bytes outside
/// A-Z/a-z (UTF-8 ones included) compare as they are. The empty query accepts every key.
/// Every state can still lead to a match, so this automaton never prunes.
class IgnoreCaseSubsequence final : public Automaton {
public:
  explicit IgnoreCaseSubsequence(std::string_view query);
  uint64_t start() const override { return 0; }
  uint64_t next(uint64_t state, uint8_t byte) const override;
  bool is_match(uint64_t state) const override { return state == query_.size(); }
  bool can_match(uint64_t) const override { return true; }

private:
  std::string query_; // folded to lower case
};

} // namespace fst
