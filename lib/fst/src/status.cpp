/*
 * Gives each status a fixed message as a string literal, which the caller can keep and must not
 * free.
 */
#include "fst/status.h"

namespace fst {

const char *status_text(Status status) {
  switch (status) {
  case Status::ok: return "ok";
  case Status::key_out_of_order: return "key sorts before the previous key";
  case Status::duplicate_key: return "key equals the previous key";
  case Status::truncated: return "FST map bytes are truncated";
  case Status::bad_magic: return "bytes are not an FST map of this format";
  case Status::bad_checksum: return "FST map checksum does not match";
  case Status::bad_node: return "FST node does not decode or points outside the map";
  case Status::bad_root: return "FST root address does not name a node";
  case Status::bad_count: return "FST key count does not match its nodes";
  }
  // Reached by a value outside the cases above, such as an integer cast to Status; the switch has
  // no default label.
  return "unknown FST status";
}

} // namespace fst
