// The user identifier sent with every update check: a salted digest of a text naming
// the user, or the device identifier itself when the server has no such text.
//
//   UserId::from_text("Ada@Example.org", salt).to_text()   // "U_xxxxxxxx", same for
//                                                          // "ada@example.org"
//   UserId::from_device(device).to_text() == device.to_text()
//
// Only ASCII letters are folded to lower case before hashing.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "quillstone/update/device_id.h"
#include "quillstone/update/identifier_text.h"

namespace quillstone::update {

class UserId {
public:
  /// The first six bytes of SHA-256(salt, ASCII-lower-cased text), kind bit cleared.
  static UserId from_text(std::string_view text, std::span<const uint8_t> salt);
  /// Carries `device` unchanged.
  static UserId from_device(const DeviceId &device) { return UserId(device.bytes(), true); }

  bool is_from_device() const { return from_device_; }
  /// "U_" and the digits; the device's own text for one carried from the device.
  std::string to_text() const;

  friend bool operator==(const UserId &, const UserId &) = default;

private:
  UserId(const IdentifierBytes &bytes, bool from_device)
      : bytes_(bytes), from_device_(from_device) {}
  IdentifierBytes bytes_;
  bool from_device_;
};

} // namespace quillstone::update
