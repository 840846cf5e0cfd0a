/*
 * Steps the automata one byte at a time. The state counts the bytes matched so far; a mismatch is
 * final for the key and prefix automata, while the subsequence automaton just waits.
 */
#include "fst/automaton.h"

namespace fst {

namespace {

uint8_t fold(uint8_t b) { return b >= 'A' && b <= 'Z' ? uint8_t(b + ('a' - 'A')) : b; }

} // namespace

// A byte after the full key also leads to kDead, which no byte leaves.
uint64_t ExactKey::next(uint64_t state, uint8_t byte) const {
  if (state < key_.size() && uint8_t(key_[state]) == byte)
    return state + 1;
  return kDead;
}

uint64_t StartsWith::next(uint64_t state, uint8_t byte) const {
  if (state == prefix_.size())
    return state;
  if (state < prefix_.size() && uint8_t(prefix_[state]) == byte)
    return state + 1;
  return kDead;
}

IgnoreCaseSubsequence::IgnoreCaseSubsequence(std::string_view query) : query_(query) {
  for (char &c : query_)
    c = char(fold(uint8_t(c)));
}

uint64_t IgnoreCaseSubsequence::next(uint64_t state, uint8_t byte) const {
  if (state < query_.size() && fold(byte) == uint8_t(query_[state]))
    return state + 1;
  return state;
}

} // namespace fst
