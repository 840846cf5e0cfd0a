// An append-only, lock-free array of slots whose addresses never change.
//
// `SegVec<T>` holds up to 31 buckets; bucket k holds first_bucket_size * 2^k slots and is
// allocated on the first `slot()` of an index inside it, then never moved or freed while
// the vector lives. With the first bucket of size 1 (every table of the engine):
//
//   index 0          -> bucket 0, slot 0
//   index 1, 2       -> bucket 1, slots 1, 0      (a bucket's first index takes its last slot)
//   index 2^31 - 2   -> bucket 30, slot 2^30 - 2  (the last valid index)
//   index 2^31 - 1   -> stops: "index out of bounds: the len is 31 but the index is 31"
//
// Slots are value-initialised (null for pointer slots). Lookups take no lock: a bucket
// pointer is published with a compare-and-swap and read with an acquire load.
#pragma once

#include <array>
#include <atomic>
#include <bit>
#include <cstdint>

namespace kestrine::incr {

/// Where an index lives: its bucket and its slot within the bucket.
struct SegVecLocation {
  uint32_t bucket;
  uint32_t slot;
  uint32_t bucket_size;
  friend bool operator==(const SegVecLocation &, const SegVecLocation &) = default;
};

namespace detail {
[[noreturn]] void seg_vec_log_of_zero();
[[noreturn]] void seg_vec_remainder_by_zero();
[[noreturn]] void seg_vec_out_of_bounds(uint32_t bucket);
} // namespace detail

inline constexpr uint32_t kSegVecBuckets = 31;

/// The bucket and slot of `index` in a vector whose first bucket holds `first_bucket_size`
/// slots; stops the program for an index beyond the capacity. Pure arithmetic, inlined
/// into every lookup of a record by its id.
[[gnu::always_inline]] inline SegVecLocation seg_vec_locate(uint32_t first_bucket_size,
                                                            uint32_t index) {
  uint32_t s = first_bucket_size + index; // wraps
  if (s == 0) [[unlikely]]
    detail::seg_vec_log_of_zero();
  uint32_t b = static_cast<uint32_t>(std::bit_width(s) - std::bit_width(first_bucket_size));
  uint32_t size = b < 32 ? first_bucket_size << b : 0;
  if (size == 0) [[unlikely]]
    detail::seg_vec_remainder_by_zero();
  if (b >= kSegVecBuckets) [[unlikely]]
    detail::seg_vec_out_of_bounds(b);
  // Bucket sizes are powers of two whenever the first one is: then no division.
  uint32_t slot = (size & (size - 1)) == 0 ? index & (size - 1) : index % size;
  return {b, slot, size};
}

template <class T> class SegVec {
public:
  explicit SegVec(uint32_t first_bucket_size = 1) : first_(first_bucket_size) {
    for (auto &b : buckets_)
      b.store(nullptr, std::memory_order_relaxed);
  }
  SegVec(const SegVec &) = delete;
  SegVec &operator=(const SegVec &) = delete;
  ~SegVec() {
    for (uint32_t b = 0; b < kSegVecBuckets; ++b)
      delete[] buckets_[b].load(std::memory_order_relaxed);
  }

  /// The slot of `index`, allocating its bucket on first use. Lock-free.
  T &slot(uint32_t index) {
    SegVecLocation loc = seg_vec_locate(first_, index);
    T *bucket = buckets_[loc.bucket].load(std::memory_order_acquire);
    if (!bucket) [[unlikely]]
      bucket = allocate(loc);
    return bucket[loc.slot];
  }

  /// The slot of `index`, or null when its bucket was never allocated. Never allocates.
  T *find(uint32_t index) const {
    SegVecLocation loc = seg_vec_locate(first_, index);
    T *bucket = buckets_[loc.bucket].load(std::memory_order_acquire);
    return bucket ? bucket + loc.slot : nullptr;
  }

  /// Reserves the next index (a sequentially consistent fetch-add); the caller writes its
  /// slot before it hands out the index.
  uint32_t reserve() { return next_index_.fetch_add(1, std::memory_order_seq_cst); }
  /// How many indices were reserved so far.
  uint32_t reserved() const { return next_index_.load(std::memory_order_acquire); }

  /// Calls `f(index, T&)` for every slot of every allocated bucket; for use while no other
  /// thread touches the vector.
  template <class F> void for_each_allocated(F &&f) {
    for (uint32_t b = 0; b < kSegVecBuckets; ++b) {
      T *bucket = buckets_[b].load(std::memory_order_acquire);
      if (!bucket)
        continue;
      uint32_t size = first_ << b;
      uint32_t first_index = (first_ << b) - first_; // s = f + i = f * 2^b at the bucket's start
      for (uint32_t k = 0; k < size; ++k) {
        uint32_t index = first_index + k;
        f(index, bucket[index % size]);
      }
    }
  }

private:
  T *allocate(const SegVecLocation &loc) {
    T *fresh = new T[loc.bucket_size]();
    T *expected = nullptr;
    if (buckets_[loc.bucket].compare_exchange_strong(expected, fresh, std::memory_order_acq_rel,
                                                     std::memory_order_acquire))
      return fresh;
    delete[] fresh;
    return expected;
  }

  std::array<std::atomic<T *>, kSegVecBuckets> buckets_;
  std::atomic<uint32_t> next_index_{0};
  uint32_t first_;
};

} // namespace kestrine::incr
