// Outcomes of building and opening FST maps.
//
// Every fallible operation of the FST library returns a `Status`; the caller decides
// what a failure means (for keys it sorted itself, a broken invariant):
//
//   if (builder.insert("beta", 2) != Status::ok) ...   // after "gamma": key_out_of_order
//   status_text(Status::bad_node)  // "FST node does not decode or points outside the map"
//
// A plain enumeration so that the library builds without the rest of the project.
#pragma once

#include <cstdint>

namespace fst {

enum class Status : uint8_t {
  ok,
  /// insert: the key sorts before the previous key.
  key_out_of_order,
  /// insert: the key equals the previous key.
  duplicate_key,
  /// open: fewer bytes than a header and a trailer.
  truncated,
  /// open: not an FST map of this format version.
  bad_magic,
  /// open: the checksum of the bytes does not match.
  bad_checksum,
  /// open: a node that does not decode, overlaps another or points outside the map.
  bad_node,
  /// open: the root address does not name a node.
  bad_root,
  /// open: the recorded key count differs from the keys the nodes hold.
  bad_count,
};

/// A short English sentence for `status`; static storage.
const char *status_text(Status status);

} // namespace fst
