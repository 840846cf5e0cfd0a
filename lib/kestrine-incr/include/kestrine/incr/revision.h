// The engine's clock and durability levels.
//
// A `Revision` counts changes of a database: R1 is the first, and every write starts the
// next one. A `Durability` says how rarely a value changes; the durability of a computed
// value is the lowest durability of everything it read:
//
//   Revision r = Revision::start();        // "R1"
//   r = r.next();                          // "R2"
//   std::min(Durability::HIGH, Durability::LOW) == Durability::LOW
#pragma once

#include <atomic>
#include <compare>
#include <cstdint>

#include <fmt/format.h>

namespace kestrine::incr {

namespace detail {
[[noreturn]] void zero_revision();
} // namespace detail

/// A nonzero 64-bit revision number; compares as a number.
class Revision {
public:
  static constexpr Revision start() { return Revision(1); }
  /// The revision with number `n`; stops the program when `n` is 0.
  static Revision from_u64(uint64_t n);
  /// The next revision; stops the program past the largest 64-bit value.
  Revision next() const;

  constexpr uint64_t as_u64() const { return n_; }
  friend constexpr bool operator==(Revision, Revision) = default;
  friend constexpr auto operator<=>(Revision, Revision) = default;

private:
  constexpr explicit Revision(uint64_t n) : n_(n) {}
  uint64_t n_;
};

/// A revision shared between threads. Loads and stores are single atomic operations; a
/// load that finds 0 (never stored) stops the program.
class AtomicRevision {
public:
  explicit AtomicRevision(Revision r) : n_(r.as_u64()) {}
  Revision load(std::memory_order order = std::memory_order_acquire) const {
    uint64_t n = n_.load(order);
    if (n == 0) [[unlikely]]
      detail::zero_revision();
    return Revision::from_u64(n);
  }
  void store(Revision r, std::memory_order order = std::memory_order_release) {
    n_.store(r.as_u64(), order);
  }

private:
  std::atomic<uint64_t> n_;
};

/// How rarely a value changes: LOW (0), MEDIUM (1), HIGH (2, the maximum).
enum class Durability : uint8_t { LOW = 0, MEDIUM = 1, HIGH = 2 };
inline constexpr int kDurabilityCount = 3;

constexpr Durability min(Durability a, Durability b) { return a < b ? a : b; }
constexpr Revision max(Revision a, Revision b) { return a < b ? b : a; }

inline Revision Revision::from_u64(uint64_t n) {
  if (n == 0) [[unlikely]]
    detail::zero_revision();
  return Revision(n);
}

} // namespace kestrine::incr

// Debug forms: "R27", "Durability(0)", "AtomicRevision { data: R5 }".
template <> struct fmt::formatter<kestrine::incr::Revision> : fmt::formatter<std::string_view> {
  auto format(kestrine::incr::Revision r, fmt::format_context &ctx) const {
    return fmt::format_to(ctx.out(), "R{}", r.as_u64());
  }
};
template <> struct fmt::formatter<kestrine::incr::Durability> : fmt::formatter<std::string_view> {
  auto format(kestrine::incr::Durability d, fmt::format_context &ctx) const {
    return fmt::format_to(ctx.out(), "Durability({})", static_cast<int>(d));
  }
};
template <>
struct fmt::formatter<kestrine::incr::AtomicRevision> : fmt::formatter<std::string_view> {
  auto format(const kestrine::incr::AtomicRevision &r, fmt::format_context &ctx) const {
    return fmt::format_to(ctx.out(), "AtomicRevision {{ data: {} }}",
                          r.load(std::memory_order_relaxed));
  }
};
