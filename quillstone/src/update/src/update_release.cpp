/*
 * Rebuilds the text an update signature covers, checks the signature against it, and converts a
 * release to the plain UpdateInfo form. SignedUpdate::verify decodes the signature, asks the
 * release for signed_text and hands both to the key. Since that text is made from the parsed
 * fields, a change to how a field is formatted also changes what is verified.
 */
#include "quillstone/update/update_release.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "codec/base64.h"
#include "codec/hex.h"
#include "quillstone/update/compact_json.h"

namespace quillstone::update {

kestrine::Result<Sha256Hash> Sha256Hash::parse(std::string_view text) {
  auto bytes = codec::decode_hex(text);
  if (!bytes)
    return std::unexpected(bytes.error());
  Sha256Hash out;
  // 64 hex digits decode to the 32 bytes needed; 62 digits are valid hex too but give 31 bytes and
  // are refused.
  if (bytes->size() != out.bytes.size())
    return kestrine::fail("invalid length of SHA-256 hash");
  std::copy(bytes->begin(), bytes->end(), out.bytes.begin());
  return out;
}

std::string Sha256Hash::to_text() const { return codec::encode_hex(bytes); }

bool Compatibility::supports(std::string_view version) const {
  // A missing list supports nothing, and versions are compared as whole strings, so "12" does not
  // match "12.1".
  return delphi && std::find(delphi->begin(), delphi->end(), version) != delphi->end();
}

kestrine::Result<std::string> UpdateRelease::signed_text() const {
  // Key order is part of the signed text, so the assignments below must not be reordered. Optional
  // fields that are unset are left out, not written as null.
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["app_id"] = std::string_view(app_id);
  j["version"] = quillstone::format(version);
  j["release_date"] = datetime::format(release_date);
  if (release_notes)
    j["release_notes"] = *release_notes;
  if (release_notes_url)
    j["release_notes_url"] = release_notes_url->href();
  // A compatibility object without a list still counts and is written as `{}`.
  if (compatibility) {
    nlohmann::ordered_json c = nlohmann::ordered_json::object();
    // The list exactly as the service sent it: the signature covers its order.
    if (compatibility->delphi)
      c["delphi"] = *compatibility->delphi;
    j["compatibility"] = std::move(c);
  }
  if (mandatory)
    j["mandatory"] = *mandatory;
  j["platform"] = platform_text(file.platform);
  j["download_url"] = file.download_url.href();
  j["file_name"] = file.file_name;
  j["file_size"] = file.file_size;
  j["checksum"] = file.checksum.to_text();
  return write_compact_json(j);
}

UpdateInfo UpdateRelease::to_update_info() const {
  UpdateInfo info;
  info.version = quillstone::format(version);
  info.release_date = datetime::format(release_date);
  info.release_notes = release_notes;
  if (release_notes_url)
    info.release_notes_url = release_notes_url->href();
  info.download_url = file.download_url.href();
  info.file_name = file.file_name;
  info.file_size = file.file_size;
  info.checksum = file.checksum.to_text();
  return info;
}

kestrine::Result<void> SignedUpdate::verify(const crypto::Ed25519PublicKey &key) const {
  auto signature_bytes = codec::decode_base64(signature);
  if (!signature_bytes)
    return std::unexpected(signature_bytes.error());
  // The length is checked here so that the key is only given a signature of the right size.
  if (signature_bytes->size() != crypto::kEd25519SignatureBytes)
    return kestrine::fail("Invalid signature format");
  auto text = release.signed_text();
  if (!text)
    return std::unexpected(text.error());
  return key.verify(std::span(reinterpret_cast<const uint8_t *>(text->data()), text->size()),
                    *signature_bytes);
}

} // namespace quillstone::update
