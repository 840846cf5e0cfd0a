/*
 * Gives the text of an embedded template by name. The ciphertext is chosen first, then the key and
 * the initialisation vector are decoded from hex, and the AES-256 CFB result is accepted only if
 * it is UTF-8. Each step that fails ends the call with its own error.
 */
#include "quillstone/render/html_new/stored_templates.h"

#include "codec/hex.h"
#include "crypto/aes_cfb.h"
#include "embedded_theme.h"
#include "support/unicode.h"

namespace quillstone::render::html_new {
namespace {

template <size_t N>
kestrine::Result<std::array<uint8_t, N>> bytes_of_hex(std::string_view hex, std::string_view what) {
  // The decoded length must be exactly N, so a 32-byte key needs 64 hex digits; shorter or longer
  // text is refused, not padded or cut.
  auto decoded = codec::decode_hex(hex);
  if (!decoded || decoded->size() != N)
    return kestrine::fail("The {} of the stored templates is not {} bytes of hex", what, N);
  std::array<uint8_t, N> out{};
  std::copy(decoded->begin(), decoded->end(), out.begin());
  return out;
}

} // namespace

kestrine::Result<std::string> stored_template_text(std::string_view name) {
  std::string_view cipher;
  if (name == kLayoutTemplate)
    cipher = embedded::layout_enc();
  else if (name == kBlocksTemplate)
    cipher = embedded::blocks_enc();
  else
    return kestrine::fail("No stored template named {}", name);
  auto key = bytes_of_hex<crypto::kAes256KeyBytes>(embedded::template_key_hex(), "key");
  if (!key)
    return std::unexpected(key.error());
  auto iv = bytes_of_hex<crypto::kAesIvBytes>(embedded::template_iv_hex(), "initialisation vector");
  if (!iv)
    return std::unexpected(iv.error());
  auto text = crypto::aes256_cfb_decrypt(*key, *iv, cipher);
  if (!text)
    return std::unexpected(text.error());
  // CFB decryption yields bytes for any key, so a mismatched key does not fail above. Garbled
  // bytes are mostly caught here, before the template parser sees them.
  if (!kestrine::platform::is_valid_utf8(*text))
    return kestrine::fail("Stored template {} is not UTF-8", name);
  return text;
}

} // namespace quillstone::render::html_new
