// libFuzzer target of the FST map. The first input byte picks the mode:
//   even  the rest is opened as map bytes, once as given and once with its checksum
//         made valid; a map that opens must read back consistently
//   odd   the rest is a list of length-prefixed keys; the map built from them must
//         agree with std::map
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "fst/automaton.h"
#include "fst/builder.h"
#include "fst/map.h"
#include "fst/union.h"

namespace {

// Aborting makes libFuzzer record the input as a crash, and unlike assert it stays active under
// NDEBUG.
void check(bool ok, const char *what) {
  if (!ok) {
    std::fprintf(stderr, "fst_fuzzer: %s\n", what);
    std::abort();
  }
}

// Shared nodes let a few bytes hold exponentially many keys, so the walk over an opened map stops
// here.
constexpr uint64_t kMaxKeys = 4096;

void read_back(const fst::Map &map) {
  uint64_t n = 0;
  std::string previous;
  for (fst::Stream s = map.keys(); n < kMaxKeys && s.next(); ++n) {
    check(n == 0 || std::string(s.key()) > previous, "keys not ascending");
    // A key that get cannot find fails here too, since an empty optional never equals a value.
    check(map.get(s.key()) == s.value(), "get disagrees with the stream");
    previous = s.key();
  }
  // Above the limit the walk stopped early and n says nothing about the size.
  if (map.size() <= kMaxKeys)
    check(n == map.size(), "stream and size disagree");
  // The streams below keep a pointer to q, so it has to outlive them.
  const fst::IgnoreCaseSubsequence q("ab");
  fst::Stream a = map.search(q);
  for (int i = 0; i < 64 && a.next();)
    ++i;
  // Two equal searches yield the same keys, so each key of the union must carry exactly two
  // values.
  std::vector<fst::Stream> streams;
  streams.push_back(map.search(q));
  streams.push_back(map.search(q));
  fst::Union u(std::move(streams));
  for (int i = 0; i < 64 && u.next(); ++i)
    check(u.values().size() == 2, "union lost a stream");
}

// Stores the 32-bit FNV-1a hash of all but the last four bytes there, low byte first, so that
// altered bytes get past the checksum and reach the node checks.
void reseal(std::vector<uint8_t> &bytes) {
  if (bytes.size() < 4)
    return;
  uint32_t h = 2166136261u;
  for (size_t i = 0; i + 4 < bytes.size(); ++i)
    h = (h ^ bytes[i]) * 16777619u;
  for (int k = 0; k < 4; ++k)
    bytes[bytes.size() - 4 + k] = uint8_t(h >> (8 * k));
}

void open_bytes(const uint8_t *data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1)
      reseal(bytes);
    fst::Map map;
    if (fst::Map::open(bytes, map) == fst::Status::ok)
      read_back(map);
  }
}

void build_keys(const uint8_t *data, size_t size) {
  // std::string orders chars as unsigned bytes, which is the order the builder demands.
  std::map<std::string, uint64_t> model;
  for (size_t i = 0; i < size;) {
    const size_t len = data[i++] % 24;
    // A length past the end is cut: bytes 3 'a' 'b' 'c' 2 give "abc" and then the empty key.
    const size_t take = len < size - i ? len : size - i;
    const std::string key(reinterpret_cast<const char *>(data + i), take);
    i += take;
    uint64_t v = 1469598103934665603ull;
    for (unsigned char c : key)
      v = (v ^ c) * 1099511628211ull;
    // The right side is evaluated first, so size() does not count a new key yet: sizes 0, 1, 2, 3
    // give 0, v >> 1, v >> 2, 0. This mixes zero, wide and narrow outputs.
    model[key] = (model.size() % 3 == 0) ? 0 : v >> (model.size() % 64);
  }
  fst::Builder b(64);
  for (const auto &[k, v] : model)
    check(b.insert(k, v) == fst::Status::ok, "sorted insert rejected");
  // With one key this is a duplicate, otherwise out of order; the checks below also show that the
  // rejected call changed nothing.
  if (!model.empty())
    check(b.insert(model.begin()->first, 0) != fst::Status::ok, "out-of-order insert accepted");
  fst::Map map;
  check(fst::Map::open(b.finish(), map) == fst::Status::ok, "built map does not open");
  check(map.size() == model.size(), "size");
  auto it = model.begin();
  for (fst::Stream s = map.keys(); s.next(); ++it) {
    check(it != model.end() && s.key() == it->first && s.value() == it->second, "enumeration");
  }
  check(it == model.end(), "enumeration short");
  for (const auto &[k, v] : model) {
    check(map.get(k) == v, "lookup");
    check(!map.contains(k + '\x01') || model.count(k + '\x01'), "phantom key");
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0)
    return 0;
  if (data[0] % 2 == 0)
    open_bytes(data + 1, size - 1);
  else
    build_keys(data + 1, size - 1);
  return 0;
}
