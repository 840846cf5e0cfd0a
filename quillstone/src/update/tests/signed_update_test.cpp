/*
 * Checks that an offer's signature is verified against a text rebuilt from the parsed release, not
 * against the bytes received. read_offer parses the JSON into a SignedUpdate, release.signed_text
 * writes the known members in a fixed order and canonical form, and verify compares that text with
 * the signature under the given key. The SignedText tests pin down the rebuilt text, the Verify
 * tests cover acceptance and each kind of failure, and the last test follows a release into the
 * UpdateInfo JSON. Parsing alone does not check a signature, so offers with a wrong one can still
 * be read here.
 */
#include <gtest/gtest.h>

#include "offer_fixture.h"
#include "quillstone/update/update_response.h"

namespace quillstone::update {
namespace {

using testing::answer;
using testing::kChecksumLower;
using testing::minimal_release;
using testing::ojson;
using testing::sign_text;
using testing::signed_offer;
using testing::test_public_key;

// Uses EXPECT because ASSERT needs a function that returns void. On a parse failure the caller
// gets an empty update, so its later checks fail without reading a missing value.
SignedUpdate read_offer(const std::string &text) {
  auto offer = SignedUpdate::from_json(text);
  EXPECT_TRUE(offer) << offer.error().display() << "\n" << text;
  return offer ? *offer : SignedUpdate{};
}

TEST(SignedText, MinimalReleaseHoldsTheEightMembers) {
  auto offer = read_offer(signed_offer(minimal_release()));
  // The signature is not part of the signed text, so the result equals the members before
  // signed_offer put the signature in front.
  EXPECT_EQ(offer.release.signed_text().value(), minimal_release().dump());
  EXPECT_EQ(
      offer.release.signed_text().value(),
      std::string(
          R"({"app_id":"quillstone","version":"6.2.0.0","release_date":"2025-03-01",)"
          R"("platform":"win-x64","download_url":"https://updates.example.com/quillstone/Setup.exe",)"
          R"("file_name":"Setup.exe","file_size":1048576,"checksum":")") +
          kChecksumLower + "\"}");
}

TEST(SignedText, IsRebuiltInCanonicalForm) {
  // Received out of order, with a short version, an upper-case checksum, a URL to
  // normalise, unknown members at both levels, white space and a compatibility list
  // with a repeat.
  std::string upper = kChecksumLower;
  // The cast avoids undefined behaviour of toupper for negative char values; the digits of the
  // checksum stay as they are.
  for (char &c : upper)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string text = R"({ "checksum" : ")" + upper + R"(", "file_size": 42, "extra": {"x": [1, 2]},
      "mandatory": true, "download_url": "HTTPS://Updates.Example.com:443/q/./Setup Quillstone.exe",
      "platform": {"win-arm64": null}, "release_notes": "## Fixes\n- \"quoted\" \u00e9",
      "compatibility": {"delphi": ["12", "11", "12"], "lazarus": ["3"]},
      "signature": "AAAA", "version": "6.2", "file_name": "Setup.exe",
      "release_notes_url": "https://example.com/notes/6.2", "app_id": "quillstone",
      "release_date": "2025-03-01" })";
  auto offer = read_offer(text);
  EXPECT_EQ(
      offer.release.signed_text().value(),
      std::string(R"({"app_id":"quillstone","version":"6.2.0.0","release_date":"2025-03-01",)"
                  R"("release_notes":"## Fixes\n- \"quoted\" )") +
          "\xc3\xa9" +
          R"(","release_notes_url":"https://example.com/notes/6.2",)"
          R"("compatibility":{"delphi":["12","11","12"]},"mandatory":true,"platform":"win-arm64",)"
          R"("download_url":"https://updates.example.com/q/Setup%20Quillstone.exe","file_name":"Setup.exe",)"
          R"("file_size":42,"checksum":")" +
          kChecksumLower + "\"}");
  EXPECT_TRUE(offer.release.compatibility->supports("11"));
  EXPECT_FALSE(offer.release.compatibility->supports("10"));
}

// An object without "delphi" still leaves an empty object in the signed text, while a null leaves
// no member at all. The two are therefore signed as different texts.
TEST(SignedText, CompatibilityWithoutDelphiIsAnEmptyObject) {
  for (const char *compat : {R"({})", R"({"delphi":null})", R"({"other":1})"}) {
    ojson members = minimal_release();
    members["compatibility"] = ojson::parse(compat);
    auto offer = read_offer(signed_offer(members));
    std::string text = offer.release.signed_text().value();
    EXPECT_NE(text.find(R"("release_date":"2025-03-01","compatibility":{},"platform")"),
              std::string::npos)
        << compat << ": " << text;
  }
  // A null compatibility is none.
  ojson members = minimal_release();
  // An optional member that is null counts as absent, so the text is again that of the minimal
  // release.
  members["compatibility"] = nullptr;
  members["mandatory"] = nullptr;
  members["release_notes"] = nullptr;
  members["release_notes_url"] = nullptr;
  EXPECT_EQ(read_offer(signed_offer(members)).release.signed_text().value(),
            minimal_release().dump());
}

TEST(Verify, ValidOffersVerifyWhateverTheirMemberOrder) {
  auto key = test_public_key();
  ojson members = minimal_release();
  // The JSON library turns a list of pairs that start with a string into an object, so this is
  // {"delphi":["12","11","12"]}. The member is appended at the end, which is not its canonical
  // place.
  members["compatibility"] = {{"delphi", {"12", "11", "12"}}};
  std::string canonical = [&] {
    ojson c;
    // Copying by name moves "compatibility" between "release_date" and "platform", where
    // signed_text puts it. Signing members.dump() directly would cover another order and fail to
    // verify.
    for (auto name : {"app_id", "version", "release_date", "compatibility", "platform",
                      "download_url", "file_name", "file_size", "checksum"})
      c[name] = members[name];
    return c.dump();
  }();
  std::string signature = sign_text(canonical);

  // substr(1) drops the opening brace, so that the signature can be put in front of the canonical
  // members.
  auto in_order = read_offer(R"({"signature":")" + signature + "\"," + canonical.substr(1));
  EXPECT_TRUE(in_order.verify(key));

  // Reversed member order, white space, an unknown member: the rebuilt text is the same.
  ojson reversed;
  reversed["unknown"] = "ignored";
  std::vector<std::pair<std::string, ojson>> items;
  // The parsed value has a name because items() only refers to it; a temporary could be gone
  // before the loop body runs.
  const ojson parsed = ojson::parse(canonical);
  for (auto &[k, v] : parsed.items())
    items.emplace_back(k, v);
  for (auto it = items.rbegin(); it != items.rend(); ++it)
    reversed[it->first] = it->second;
  reversed["signature"] = signature;
  auto reordered = read_offer(reversed.dump(2));
  auto ok = reordered.verify(key);
  EXPECT_TRUE(ok) << (ok ? "" : ok.error().display());

  // The compatibility list in another order is another text: it must not verify.
  ojson swapped = ojson::parse(canonical);
  // The same three entries, only sorted. Order within a list counts, unlike the order of members.
  swapped["compatibility"]["delphi"] = {"11", "12", "12"};
  swapped["signature"] = signature;
  EXPECT_EQ(read_offer(swapped.dump()).verify(key).error().display(),
            "signature verification failed");
}

TEST(Verify, Failures) {
  auto key = test_public_key();
  std::string good = signed_offer(minimal_release());
  auto offer = read_offer(good);
  ASSERT_TRUE(offer.verify(key));

  // Each change is made to the parsed struct, after reading, and so reaches verify directly.
  struct Case {
    const char *name;
    std::function<void(SignedUpdate &)> change;
    const char *error;
  };
  // Signatures of 63 and 65 bytes are valid base64 and fail on length alone. For the trailing
  // bits, 64 bytes are 512 bits but 86 digits carry 516, so the last four must be zero; "B" (1) at
  // offset 85 sets one of them. Notes with a bad byte fail earlier, as no text to verify can be
  // written.
  const Case cases[] = {
      {"changed file_size", [](SignedUpdate &o) { o.release.file.file_size += 1; },
       "signature verification failed"},
      {"changed file name", [](SignedUpdate &o) { o.release.file.file_name = "Setup2.exe"; },
       "signature verification failed"},
      {"63-byte signature",
       [](SignedUpdate &o) { o.signature = codec::encode_base64(std::vector<uint8_t>(63, 1)); },
       "Invalid signature format"},
      {"65-byte signature",
       [](SignedUpdate &o) { o.signature = codec::encode_base64(std::vector<uint8_t>(65, 1)); },
       "Invalid signature format"},
      {"signature that is not base64", [](SignedUpdate &o) { o.signature = "not base64!"; },
       "invalid base64: character ' ' at offset 3"},
      {"signature with trailing bits",
       [](SignedUpdate &o) { o.signature = o.signature.substr(0, 85) + "B=="; },
       "invalid base64: trailing bits set in 'B' at offset 85"},
      {"release notes that cannot be written",
       [](SignedUpdate &o) { o.release.release_notes = "bad\xff"; },
       "invalid UTF-8 byte at index 3: 0xFF"},
  };
  for (const auto &c : cases) {
    // Working on a copy keeps the changes of one case out of the next.
    SignedUpdate changed = offer;
    c.change(changed);
    auto result = changed.verify(key);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().display(), c.error) << c.name;
  }
  // 64 bytes give 88 base64 characters, the length on which the substr(0, 85) case depends.
  EXPECT_EQ(offer.signature.size(), 88u);

  // Another key does not verify it.
  uint8_t raw[32] = {3};
  EXPECT_FALSE(offer.verify(crypto::Ed25519PublicKey::from_bytes(raw).value()));
}

TEST(Verify, AnswerWithTwoOffers) {
  ojson major = minimal_release();
  // Assigning to an existing member keeps its position, so the text that signed_offer signs is
  // still in canonical order.
  major["version"] = "7.0.0.0";
  auto response =
      UpdateResponse::from_json(answer(signed_offer(minimal_release()), signed_offer(major)));
  ASSERT_TRUE(response) << response.error().display();
  auto key = test_public_key();
  EXPECT_TRUE(response->minor_update->verify(key));
  EXPECT_TRUE(response->major_update->verify(key));
  EXPECT_EQ(response->major_update->release.version, (quillstone::Version{7, 0, 0, 0}));
}

TEST(UpdateInfo, MadeFromTheRelease) {
  ojson members = minimal_release();
  // The short version is padded to four parts as in the signed text. "mandatory" is set here but
  // does not appear in the JSON below, and the missing notes URL is written as null.
  members["version"] = "6.0";
  members["release_notes"] = "Notes";
  members["mandatory"] = true;
  auto info = read_offer(signed_offer(members)).release.to_update_info();
  EXPECT_EQ(
      info.to_json().dump(),
      std::string(
          R"({"version":"6.0.0.0","releaseDate":"2025-03-01","releaseNotes":{"kind":"markdown",)"
          R"("value":"Notes"},"releaseNotesUrl":null,"downloadUrl":"https://updates.example.com/)"
          R"(quillstone/Setup.exe","fileName":"Setup.exe","fileSize":1048576,"checksum":")") +
          kChecksumLower + "\"}");
  auto without_notes = read_offer(signed_offer(minimal_release())).release.to_update_info();
  EXPECT_EQ(without_notes.to_json()["releaseNotes"], nullptr);
}

} // namespace
} // namespace quillstone::update
