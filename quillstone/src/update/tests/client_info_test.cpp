/*
 * Checks the JSON that a client sends with an update check, signature included. ide_client
 * supplies unsigned facts with a fixed device and time, UpdateClientInfo::sign turns them into a
 * signed block, and UpdateServiceRequest wraps that block in the request body. Both forms go
 * through write_compact_json, whose escaping has a test of its own at the end. Key, device and
 * time are constants, so a golden string that no longer matches means the written or signed form
 * has changed.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "quillstone/update/client_info.h"
#include "quillstone/update/compact_json.h"
#include "quillstone/update/update_secrets.h"

namespace quillstone::update {
namespace {

using namespace std::chrono;

// A client key of these tests only ("secret-key-for-tes").
const std::vector<uint8_t> kTestClientKey = decode_client_key("c2VjcmV0LWtleS1mb3ItdGVz").value();
// The top bit of the first byte (0x12) is clear, which is why the text starts with "S_" and not
// "G_".
const DeviceId kDevice = DeviceId::from_bytes({0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc}); // "S_5gOMDDhc"

datetime::UtcNanos fixed_clock(nanoseconds fraction) {
  // The date becomes a day count first, so that hours down to nanoseconds can be added to it.
  return sys_days{2025y / 3 / 4} + 5h + 6min + 7s + fraction;
}

UnsignedClientInfo ide_client() {
  return UnsignedClientInfo{"Quillstone IDE", "6.2.0.1027", UserId::from_device(kDevice), kDevice,
                            fixed_clock(250ms)};
}

TEST(UpdateServiceRequest, BodyGolden) {
  auto info = UpdateClientInfo::sign(ide_client(), kTestClientKey);
  ASSERT_TRUE(info) << info.error().display();
  UpdateServiceRequest request{
      "quillstone", UpdateChannel::Tessaly, {6, 2, 0, 1027}, UpdateCheckMode::Manual, *info};
  EXPECT_EQ(
      write_compact_json(request.to_json()).value(),
      R"({"app_id":"quillstone","channel":"tessaly","platform":"win-x64","current_version":"6.2.0.1027",)"
      R"("mode":"manual","client_info":{"name":"Quillstone IDE","version":"6.2.0.1027",)"
      R"("user_id":"S_5gOMDDhc","device_id":"S_5gOMDDhc","timestamp":"2025-03-04T05:06:07.250Z",)"
      R"("signature":"/vPxoCep2vK3uic7GUbObdQQU9Tz0/K3mS+MWKORuyw="}})");
}

TEST(UpdateServiceRequest, MemberOrderIsFixedForEveryChannelAndMode) {
  auto info = UpdateClientInfo::sign(ide_client(), kTestClientKey).value();
  for (auto channel : {UpdateChannel::Stable, UpdateChannel::Tessaly}) {
    for (auto mode : {UpdateCheckMode::Auto, UpdateCheckMode::Manual}) {
      auto j = UpdateServiceRequest{"quillstone", channel, {1, 0, 0, 0}, mode, info}.to_json();
      std::vector<std::string> keys;
      for (auto &[k, v] : j.items())
        keys.push_back(k);
      EXPECT_EQ(keys, (std::vector<std::string>{"app_id", "channel", "platform", "current_version",
                                                "mode", "client_info"}));
      EXPECT_EQ(j["channel"], channel == UpdateChannel::Stable ? "stable" : "tessaly");
      EXPECT_EQ(j["mode"], mode == UpdateCheckMode::Auto ? "auto" : "manual");
    }
  }
}

TEST(UpdateClientInfo, WithoutClientInformationTheSignatureCoversEmptyNameAndNull) {
  // An empty name and a missing version stay distinct: one is written as "", the other as null,
  // and neither member is dropped.
  UnsignedClientInfo info{"", std::nullopt, UserId::from_device(kDevice), kDevice,
                          fixed_clock(0ns)};
  auto signed_info = UpdateClientInfo::sign(info, kTestClientKey).value();
  EXPECT_EQ(
      write_compact_json(signed_info.to_json()).value(),
      R"({"name":"","version":null,"user_id":"S_5gOMDDhc","device_id":"S_5gOMDDhc",)"
      R"("timestamp":"2025-03-04T05:06:07Z","signature":"un9uHGEV9/v0sZH4xCatIy+jHMizIz0AYuOPHVksdrg="})");
}

TEST(UpdateClientInfo, TimestampsOfTheBlock) {
  struct Case {
    nanoseconds fraction;
    const char *text;
  };
  // The fraction takes 0, 3, 6 or 9 digits, the fewest groups of three that hold it exactly: 250ms
  // gives .250, 1us gives .000001.
  const Case cases[] = {{0ns, "2025-03-04T05:06:07Z"},
                        {250ms, "2025-03-04T05:06:07.250Z"},
                        {1us, "2025-03-04T05:06:07.000001Z"},
                        {7ns, "2025-03-04T05:06:07.000000007Z"}};
  for (const auto &c : cases) {
    auto info = ide_client();
    info.timestamp = fixed_clock(c.fraction);
    EXPECT_EQ(UpdateClientInfo::sign(info, kTestClientKey)->timestamp, c.text);
  }
}

TEST(UpdateClientInfo, TextThatIsNotUtf8CannotBeSigned) {
  auto info = ide_client();
  // The bad byte follows three letters, hence index 3 in the error.
  info.name = "IDE\xff";
  auto signed_info = UpdateClientInfo::sign(info, kTestClientKey);
  ASSERT_FALSE(signed_info);
  EXPECT_EQ(signed_info.error().display(), "invalid UTF-8 byte at index 3: 0xFF");
}

TEST(CompactJson, EscapesOnlyWhatJsonRequires) {
  nlohmann::ordered_json j;
  j["z"] = "q\"b\\s/\b\f\n\r\t\x01\x1f\x7f\xc3\xa9\xe2\x80\xa8";
  j["a"] = 1;
  EXPECT_EQ(
      write_compact_json(j).value(),
      "{\"z\":\"q\\\"b\\\\s/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\xc3\xa9\xe2\x80\xa8\",\"a\":1}");
}

} // namespace
} // namespace quillstone::update
