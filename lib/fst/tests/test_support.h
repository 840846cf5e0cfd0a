// Building maps from tables in tests: build_map({{"a", 1}, {"b", 2}}) opens the map of
// those entries (given sorted) and fails the test if any step does.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "fst/builder.h"
#include "fst/map.h"

namespace fst::testing {

using Entries = std::vector<std::pair<std::string, uint64_t>>;

inline std::vector<uint8_t> build_bytes(const Entries &entries) {
  Builder b(10240);
  for (const auto &[key, value] : entries)
    EXPECT_EQ(b.insert(key, value), Status::ok) << key;
  return b.finish();
}

inline Map build_map(const Entries &entries) {
  Map map;
  EXPECT_EQ(Map::open(build_bytes(entries), map), Status::ok);
  return map;
}

inline Entries collect(Stream s) {
  Entries out;
  while (s.next())
    out.emplace_back(std::string(s.key()), s.value());
  return out;
}

} // namespace fst::testing
