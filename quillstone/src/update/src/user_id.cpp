/*
 * Derives a user identifier from salted SHA-256 and formats it as text.
 */
#include "quillstone/update/user_id.h"

#include <algorithm>

#include "crypto/sha256.h"

namespace quillstone::update {

UserId UserId::from_text(std::string_view text, std::span<const uint8_t> salt) {
  // Only ASCII letters are folded, so `Bob` and `bob` give the same identifier.
  std::string folded(text);
  for (char &c : folded)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  crypto::Sha256 h;
  h.update(salt);
  h.update(folded);
  crypto::Sha256Digest digest = h.finish();
  IdentifierBytes bytes;
  std::copy_n(digest.begin(), bytes.size(), bytes.begin());
  // Clearing this bit after the copy means that an identifier made from text never carries it.
  bytes[0] &= static_cast<uint8_t>(~kRandomKindBit);
  return UserId(bytes, false);
}

std::string UserId::to_text() const {
  // An identifier that came from a device keeps the device's text form.
  if (from_device_)
    return DeviceId::from_bytes(bytes_).to_text();
  return identifier_text("U_", identifier_value(bytes_));
}

} // namespace quillstone::update
