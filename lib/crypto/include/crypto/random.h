// Bytes from the operating system's cryptographic random source (through OpenSSL's
// default generator, which the system seeds).
//
//   std::array<uint8_t, 6> id;
//   if (auto r = crypto::fill_random(id); !r) ... r.error().display()
#pragma once

#include <cstdint>
#include <span>

#include "support/error.h"

namespace crypto {

/// Fills `out`; fails only when the generator cannot be seeded.
kestrine::Result<void> fill_random(std::span<uint8_t> out);

} // namespace crypto
