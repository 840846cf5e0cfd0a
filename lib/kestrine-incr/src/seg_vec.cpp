/*
 * Fatal exits for the segmented vector's arithmetic and bounds checks, kept out of line; the last
 * one reports the fixed bucket count as the length.
 */
#include "kestrine/incr/seg_vec.h"

#include <fmt/format.h>

#include "support/fatal.h"

namespace kestrine::incr::detail {

void seg_vec_log_of_zero() { kestrine::fatal("argument of integer logarithm must be positive"); }
void seg_vec_remainder_by_zero() {
  kestrine::fatal("attempt to calculate the remainder with a divisor of zero");
}
void seg_vec_out_of_bounds(uint32_t bucket) {
  kestrine::fatal(fmt::format("index out of bounds: the len is {} but the index is {}",
                              kSegVecBuckets, bucket));
}

} // namespace kestrine::incr::detail
