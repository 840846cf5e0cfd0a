// The grammar's handle on an open syntax-tree node.
//
// Every node the grammar starts must be finished through its checkpoint; dropping one
// that was not finished (outside an unwind) is a grammar bug and stops the program with
// "Checkpoint has not been defused". The handle is armed in plain parses too, where no
// tree is built, so such bugs show in every test.
#pragma once

#include <cstdint>
#include <exception>

#include "support/fatal.h"

namespace kestrine {

class [[nodiscard]] Checkpoint {
public:
  static constexpr uint32_t kNone = UINT32_MAX;

  explicit Checkpoint(uint32_t index) : index_(index) {}
  Checkpoint(Checkpoint &&other) noexcept : index_(other.index_), armed_(other.armed_) {
    other.armed_ = false;
  }
  Checkpoint(const Checkpoint &) = delete;
  Checkpoint &operator=(const Checkpoint &) = delete;
  Checkpoint &operator=(Checkpoint &&) = delete;
  ~Checkpoint() {
    if (armed_ && std::uncaught_exceptions() == 0)
      fatal("Checkpoint has not been defused");
  }

  /// The node's builder handle; `kNone` without a tree.
  uint32_t index() const { return index_; }
  void defuse() { armed_ = false; }

private:
  uint32_t index_;
  bool armed_ = true;
};

} // namespace kestrine
