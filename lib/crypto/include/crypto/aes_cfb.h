// AES-256 in CFB mode (CFB-128, no padding) through OpenSSL: the cipher the program
// keeps some of its stored texts in.
//
//   auto key = crypto::AesKey{...32 bytes...};  auto iv = crypto::AesIv{...16 bytes...};
//   std::string c = *crypto::aes256_cfb_encrypt(key, iv, "layout");
//   *crypto::aes256_cfb_decrypt(key, iv, c) == "layout"
//
// The output is as long as the input; the same key and IV give the same output as
// `openssl enc -aes-256-cfb -K <key hex> -iv <iv hex>`. Fails only when OpenSSL refuses
// (out of memory).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/error.h"

namespace crypto {

inline constexpr size_t kAes256KeyBytes = 32;
inline constexpr size_t kAesIvBytes = 16;
using AesKey = std::array<uint8_t, kAes256KeyBytes>;
using AesIv = std::array<uint8_t, kAesIvBytes>;

kestrine::Result<std::string> aes256_cfb_encrypt(const AesKey &key, const AesIv &iv,
                                                 std::string_view plain);
kestrine::Result<std::string> aes256_cfb_decrypt(const AesKey &key, const AesIv &iv,
                                                 std::string_view cipher);

} // namespace crypto
