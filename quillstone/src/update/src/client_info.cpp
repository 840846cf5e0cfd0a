/*
 * Signs the client details with HMAC-SHA256 and builds the JSON of an update request. The signed
 * text is the compact JSON of the members without the signature. UpdateClientInfo::to_json starts
 * from the same members and appends the signature, so the signed and the sent names, values and
 * order agree.
 */
#include "quillstone/update/client_info.h"

#include <nlohmann/json.hpp>

#include "codec/base64.h"
#include "crypto/hmac.h"
#include "quillstone/update/compact_json.h"

namespace quillstone::update {
namespace {

// ordered_json writes members in insertion order, so the order of these assignments is part of the
// signed bytes; moving one changes the MAC. A missing version is written as null, not dropped.
nlohmann::ordered_json unsigned_members(const UpdateClientInfo &info) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["name"] = info.name;
  j["version"] =
      info.version ? nlohmann::ordered_json(*info.version) : nlohmann::ordered_json(nullptr);
  j["user_id"] = info.user_id;
  j["device_id"] = info.device_id;
  j["timestamp"] = info.timestamp;
  return j;
}

} // namespace

kestrine::Result<UpdateClientInfo> UpdateClientInfo::sign(const UnsignedClientInfo &info,
                                                          std::span<const uint8_t> client_key) {
  // The fields are turned into text first, because the MAC covers that text and not the typed
  // values.
  UpdateClientInfo out;
  out.name = info.name;
  out.version = info.version;
  out.user_id = info.user_id.to_text();
  out.device_id = info.device_id.to_text();
  out.timestamp = datetime::format_utc_timestamp(info.timestamp);
  auto text = write_compact_json(unsigned_members(out));
  if (!text)
    return std::unexpected(text.error());
  auto mac = crypto::hmac_sha256(
      client_key, std::span(reinterpret_cast<const uint8_t *>(text->data()), text->size()));
  out.signature = codec::encode_base64(mac);
  return out;
}

nlohmann::ordered_json UpdateClientInfo::to_json() const {
  nlohmann::ordered_json j = unsigned_members(*this);
  j["signature"] = signature;
  return j;
}

nlohmann::ordered_json UpdateServiceRequest::to_json() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["app_id"] = std::string_view(app_id);
  j["channel"] = channel_text(channel);
  j["platform"] = platform_text(UpdatePlatform::WinX64);
  j["current_version"] = quillstone::format(current_version);
  j["mode"] = mode_text(mode);
  j["client_info"] = client_info.to_json();
  return j;
}

} // namespace quillstone::update
