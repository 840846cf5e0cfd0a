/*
 * Parses update answers from JSON text in memory and compares the resulting fields or the exact
 * error message, without a server. Most bodies start from one minimal release, which small helpers
 * alter and sign before `answer` wraps it as the minor or major offer. Error messages are compared
 * word for word, so a change in wording or in the order of checks shows up here. The last tests
 * cover text that is not JSON, oversized bodies and the shortening of quoted input.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "offer_fixture.h"
#include "quillstone/update/update_response.h"

namespace quillstone::update {
namespace {

using testing::answer;
using testing::minimal_release;
using testing::ojson;
using testing::signed_offer;

// Sets the member before signing, so the signed text already contains the changed value. An
// existing member is replaced and a new one is added.
std::string offer_with(const std::string &name, const ojson &value) {
  ojson m = minimal_release();
  m[name] = value;
  return signed_offer(m);
}

// Removes the member before signing, so it is missing from the signed text as well.
std::string offer_without(const std::string &name) {
  ojson m = minimal_release();
  m.erase(name);
  return signed_offer(m);
}

/// `json_object` with `extra` (a member text such as "\"a\":1") put first.
std::string with_leading_member(const std::string &json_object, const std::string &extra) {
  // Works on the text because a JSON object in memory cannot hold the same name twice. Dropping
  // the opening brace turns `{"b":2}` with `"a":1` into `{"a":1,"b":2}`. The object must not be
  // empty, or a comma would be left before the closing brace.
  return "{" + extra + "," + json_object.substr(1);
}

TEST(UpdateResponse, ReadsAnAnswer) {
  // The spaces in front and the line break at the end are there on purpose: white space around the
  // object is allowed.
  auto r = UpdateResponse::from_json("  " + answer(signed_offer(minimal_release()), "null") + "\n");
  ASSERT_TRUE(r) << r.error().display();
  EXPECT_EQ(std::string_view(r->app_id), "quillstone");
  EXPECT_EQ(r->channel, UpdateChannel::Tessaly);
  EXPECT_EQ(r->current_version, (quillstone::Version{6, 1, 0, 0}));
  EXPECT_EQ(r->status, UpdateStatus::Available);
  ASSERT_TRUE(r->minor_update);
  EXPECT_FALSE(r->major_update);
  const UpdateRelease &rel = r->minor_update->release;
  EXPECT_EQ(rel.file.file_size, 1048576u);
  EXPECT_EQ(rel.file.checksum.to_text(), testing::kChecksumLower);
  EXPECT_EQ(rel.file.download_url.href(), "https://updates.example.com/quillstone/Setup.exe");
  EXPECT_EQ(rel.release_date, (datetime::CalendarDate{2025, 3, 1}));
  // The minimal release has none of these members, and leaving them out is no error.
  EXPECT_FALSE(rel.release_notes || rel.release_notes_url || rel.compatibility || rel.mandatory);
}

TEST(UpdateResponse, NoOffersAndUnknownMembers) {
  // Unknown members are skipped whatever they contain. The status is written as an object with one
  // null member, which counts the same as the plain string, and the absent `major_update` counts
  // the same as null.
  auto r = UpdateResponse::from_json(
      R"({"future":{"a":[1,{"b":null}]},"status":{"up-to-date":null},"minor_update":null,)"
      R"("current_version":"6.2","channel":"stable","app_id":"quillstone","x":1.5})");
  ASSERT_TRUE(r) << r.error().display();
  EXPECT_FALSE(r->minor_update);
  EXPECT_FALSE(r->major_update);
  EXPECT_EQ(r->status, UpdateStatus::UpToDate);
  EXPECT_EQ(r->channel, UpdateChannel::Stable);
}

TEST(UpdateResponse, ErrorTexts) {
  const std::string offer = signed_offer(minimal_release());
  // 70 nested arrays exceed the limit of 64 levels. They sit under an unknown member, so the limit
  // also applies to content that would otherwise be skipped.
  std::string nested_unknown = R"({"deep":)" + std::string(70, '[') + std::string(70, ']') + "}";
  struct Case {
    std::string body;
    std::string error;
  };
  // Many bodies have more than one problem, and the expected text names the one that is met first:
  // `{"app_id":"a","channel":"beta"}` also lacks a status, but the bad channel is reported.
  // Versions need two to four parts, so "6" and "6.2.0.0.1" both fail. The checksum starting with
  // "g" has the full 64 characters, so only its first one is wrong, while 62 and 66 digits are
  // valid hex for 31 and 33 bytes. A control character in a quoted value is shown as an escape.
  const std::vector<Case> cases = {
      {"[]", "invalid type: sequence, expected struct UpdateResponse"},
      {"\"text\"", "invalid type: string \"text\", expected struct UpdateResponse"},
      {"5", "invalid type: integer `5`, expected struct UpdateResponse"},
      {R"({"app_id":"quillstone","channel":"tessaly","current_version":"6.2"})",
       "missing field `status`"},
      {R"({"channel":"tessaly","current_version":"6.2","status":"available"})",
       "missing field `app_id`"},
      {R"({"app_id":"a","channel":"tessaly","channel":"stable"})", "duplicate field `channel`"},
      {R"({"app_id":"a","channel":"beta"})",
       "unknown variant `beta`, expected `stable` or `tessaly`"},
      {R"({"app_id":"a","channel":1})", "invalid type: integer `1`, expected variant identifier"},
      {R"({"app_id":"a","channel":{"tessaly":1}})",
       "invalid type: integer `1`, expected unit variant"},
      {R"({"app_id":"a","channel":{"tessaly":null,"stable":null}})",
       "invalid type: map, expected variant identifier"},
      {R"({"app_id":"a","status":"pending"})",
       "unknown variant `pending`, expected `up-to-date` or `available`"},
      {R"({"app_id":7})", "invalid type: integer `7`, expected a string"},
      {R"({"current_version":"6"})", "Invalid version format"},
      {R"({"current_version":"6.x"})", "Failed to parse integer"},
      {R"({"current_version":6.2})", "invalid type: floating point `6.2`, expected a string"},
      {answer("\"x\"", "null"), "invalid type: string \"x\", expected struct SignedUpdate"},
      {answer("[]", "null"), "invalid type: sequence, expected struct SignedUpdate"},
      {answer(offer_with("platform", "win-x86"), "null"),
       "unknown variant `win-x86`, expected `win-x64` or `win-arm64`"},
      {answer(offer_without("checksum"), "null"), "missing field `checksum`"},
      {answer(offer_without("app_id"), "null"), "missing field `app_id`"},
      {answer(minimal_release().dump(), "null"), "missing field `signature`"},
      {answer(with_leading_member(offer, R"("signature":"x")"), "null"),
       "duplicate field `signature`"},
      {answer(with_leading_member(offer, R"("file_size":1)"), "null"),
       "duplicate field `file_size`"},
      {answer(with_leading_member(offer, R"("version":"1.0")"), "null"),
       "duplicate field `version`"},
      {answer(offer_with("checksum", "abc"), "null"), "invalid hex: odd number of digits (3)"},
      {answer(offer_with("checksum", fmt::format("g{:0>63}", "")), "null"),
       "invalid hex: character 'g' at position 0"},
      {answer(offer_with("checksum", std::string(62, 'a')), "null"),
       "invalid length of SHA-256 hash"},
      {answer(offer_with("checksum", std::string(66, 'a')), "null"),
       "invalid length of SHA-256 hash"},
      {answer(offer_with("file_size", -1), "null"), "invalid value: integer `-1`, expected u64"},
      {answer(offer_with("file_size", 1.5), "null"),
       "invalid type: floating point `1.5`, expected u64"},
      {answer(offer_with("file_size", "12"), "null"), "invalid type: string \"12\", expected u64"},
      {answer(offer_with("version", "6.2.0.0.1"), "null"), "Invalid version format"},
      {answer(offer_with("download_url", "Setup.exe"), "null"), "relative URL without a base"},
      {answer(offer_with("release_notes_url", "/notes"), "null"), "relative URL without a base"},
      {answer(offer_with("release_date", "2025-3-1"), "null"),
       "invalid date `2025-3-1`, expected YYYY-MM-DD"},
      {answer(offer_with("release_date", "2025-02-30\n"), "null"),
       "invalid date `2025-02-30\\u000a`, expected YYYY-MM-DD"},
      {answer(offer_with("compatibility", ojson::array()), "null"),
       "invalid type: sequence, expected struct Compatibility"},
      {answer(offer_with("compatibility", {{"delphi", {12}}}), "null"),
       "invalid type: integer `12`, expected a string"},
      {answer(offer_with("compatibility", {{"delphi", "12"}}), "null"),
       "invalid type: string \"12\", expected a sequence"},
      {answer(offer_with("mandatory", "yes"), "null"),
       "invalid type: string \"yes\", expected a boolean"},
      {answer(offer_with("release_notes", 1), "null"),
       "invalid type: integer `1`, expected a string"},
      {nested_unknown, "JSON nested deeper than 64 levels"},
  };
  for (const auto &c : cases) {
    auto r = UpdateResponse::from_json(c.body);
    ASSERT_FALSE(r) << c.body;
    // The body is added to the failure output because the cases have no names.
    EXPECT_EQ(r.error().display(), c.error) << c.body;
  }
}

TEST(UpdateResponse, BodiesThatAreNoJsonObject) {
  // Covers empty and cut-off text, a second value after the first, a trailing comma, an incomplete
  // literal and a byte that is not valid UTF-8. Each must come back as an error result.
  for (const char *body : {"", "{", "{} {}", "{\"a\":1,}", "nul", "{\"a\":\"\xff\"}"}) {
    auto r = UpdateResponse::from_json(body);
    ASSERT_FALSE(r) << body;
    EXPECT_NE(r.error().display().find("parse error"), std::string::npos) << r.error().display();
    // The message must stay on one line.
    EXPECT_EQ(r.error().display().find('\n'), std::string::npos);
  }
  // The token the parser stopped in is quoted short and in ASCII.
  std::string long_bad = "{\"a\":\"" + std::string(1000, 'x') + "\xff\"}";
  std::string error = UpdateResponse::from_json(long_bad).error().display();
  // The bad string alone is over 1000 bytes long, so a message below 300 shows that the quoted
  // token was cut.
  EXPECT_LT(error.size(), 300u) << error;
  // The cast matters where `char` is signed: there a byte such as 0xff is negative and would pass
  // the comparison with 0x80.
  EXPECT_TRUE(std::all_of(error.begin(), error.end(),
                          [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
  // One byte over the limit. Spaces alone would be a parse error, so getting the size message
  // shows that the length is checked before parsing.
  std::string huge(kMaxUpdateResponseBytes + 1, ' ');
  EXPECT_EQ(UpdateResponse::from_json(huge).error().display(),
            fmt::format("update response of {} bytes is larger than {} bytes", huge.size(),
                        kMaxUpdateResponseBytes));
}

TEST(UpdateResponse, LongUnknownVariantIsQuotedShort) {
  // Of the 200 characters, the first 60 are quoted, followed by three dots. The list of expected
  // names is still given in full.
  std::string name(200, 'x');
  auto r = UpdateResponse::from_json(R"({"channel":")" + name + "\"}");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(),
            "unknown variant `" + std::string(60, 'x') + "...`, expected `stable` or `tessaly`");
}

} // namespace
} // namespace quillstone::update
