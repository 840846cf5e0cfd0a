// The JSON forms of the update requests' records.
#include <gtest/gtest.h>

#include "quillstone/server/update_records.h"

namespace quillstone::server {
namespace {

using quillstone::update::UpdateCheckMode;

// Checks how the update requests' JSON is turned into records and back, without a server or a
// router. One valid update object is the base: tests read it as it is, replace a member to provoke
// an error, or nest it in download params. Readers return either the record or an error text, and
// the texts are compared word for word, so a change of wording or of the order in which fields are
// checked shows up here.
json info_json() {
  return json::parse(
      R"({"version":"6.2.0.0","releaseDate":"2025-03-01","releaseNotes":null,"releaseNotesUrl":null,
    "downloadUrl":"https://u.example.com/Setup.exe","fileName":"Setup.exe","fileSize":1024,
    "checksum":"9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"})");
}

TEST(UpdateRecords, CheckParams) {
  auto ok = read_update_check_request_params(
      json::parse(R"({"mode":1,"autoDownload":false,"updatesDir":"C:\\U"})"));
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(ok->mode, UpdateCheckMode::Manual);
  EXPECT_FALSE(ok->auto_download);
  EXPECT_EQ(ok->updates_dir, "C:\\U");
  struct Case {
    const char *params;
    const char *error;
  };
  // Mode fails at three levels: "manual", 1.0 and a missing member are no integer at all, 256 and
  // -1 are integers outside u8, and 2 fits u8 but names no mode. An array is judged by its length,
  // so [0] is reported as 1 element where 3 are needed.
  const Case cases[] = {
      {R"({"mode":"manual","autoDownload":true,"updatesDir":"d"})",
       "invalid type: string \"manual\", expected u8"},
      {R"({"mode":2,"autoDownload":true,"updatesDir":"d"})", "invalid value: 2, expected 0 or 1"},
      {R"({"mode":256,"autoDownload":true,"updatesDir":"d"})",
       "invalid value: integer `256`, expected u8"},
      {R"({"mode":-1,"autoDownload":true,"updatesDir":"d"})",
       "invalid value: integer `-1`, expected u8"},
      {R"({"mode":1.0,"autoDownload":true,"updatesDir":"d"})",
       "invalid type: floating point `1.0`, expected u8"},
      {R"({"autoDownload":true,"updatesDir":"d"})", "missing field `mode`"},
      {R"({})", "missing field `mode`"},
      {R"({"mode":0,"autoDownload":null,"updatesDir":"d"})",
       "invalid type: null, expected a boolean"},
      {R"({"mode":0,"autoDownload":1,"updatesDir":"d"})",
       "invalid type: integer `1`, expected a boolean"},
      {R"({"mode":0,"autoDownload":true,"updatesDir":5})",
       "invalid type: integer `5`, expected path string"},
      {R"(7)", "invalid type: integer `7`, expected struct UpdateCheckRequestParams"},
      {R"([0])", "invalid length 1, expected struct UpdateCheckRequestParams with 3 elements"},
  };
  for (const auto &c : cases) {
    auto r = read_update_check_request_params(json::parse(c.params));
    ASSERT_FALSE(r) << c.params;
    EXPECT_EQ(r.error(), c.error) << c.params;
  }
}

TEST(UpdateRecords, UpdateInfoReadsAndWritesBack) {
  auto info = read_update_info(info_json());
  ASSERT_TRUE(info) << info.error();
  EXPECT_FALSE(info->release_notes);
  EXPECT_FALSE(info->release_notes_url);
  // The null notes and null URL are written back as null members, not dropped; otherwise the two
  // objects would differ.
  EXPECT_EQ(info->to_json(), info_json());

  json notes = info_json();
  // Of the markup object only the value is kept, so the record holds "# x" without its kind.
  notes["releaseNotes"] = json::parse(R"({"kind":"markdown","value":"# x"})");
  notes["releaseNotesUrl"] = "";
  auto read = read_update_info(notes);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->release_notes, "# x");
  EXPECT_FALSE(read->release_notes_url); // an empty text is no URL

  struct Case {
    const char *member;
    json value;
    const char *error;
  };
  const Case cases[] = {
      {"fileSize", -1, "invalid value: integer `-1`, expected u64"},
      {"fileSize", "1024", "invalid type: string \"1024\", expected u64"},
      {"downloadUrl", "Setup.exe", "relative URL without a base: \"Setup.exe\""},
      {"downloadUrl", 3, "invalid type: integer `3`, expected a string representing an URL"},
      {"releaseNotes", 3, "invalid type: integer `3`, expected struct MarkupContent"},
      {"checksum", true, "invalid type: boolean `true`, expected a string"},
  };
  for (const auto &c : cases) {
    json j = info_json();
    // Replaces one member of a valid object, so the error can come from that member only.
    j[c.member] = c.value;
    auto r = read_update_info(j);
    ASSERT_FALSE(r) << c.member;
    EXPECT_EQ(r.error(), c.error) << c.member;
  }
  json big = info_json();
  // 2^64 - 1, the largest u64. It does not fit a signed 64-bit integer, so a reader that went
  // through one would lose it.
  big["fileSize"] = json(uint64_t{18446744073709551615ull});
  EXPECT_TRUE(read_update_info(big));
}

TEST(UpdateRecords, DownloadParams) {
  json p = json::object();
  p["updatesDir"] = "/u";
  p["update"] = info_json();
  // An unknown member, which the reader passes over without an error.
  p["foo"] = 1;
  p["workDoneToken"] = 7;
  auto ok = read_update_download_params(p);
  ASSERT_TRUE(ok) << ok.error();
  // The token is a variant, and a JSON integer is held in its int32_t alternative.
  EXPECT_EQ(std::get<int32_t>(*ok->work_done_token), 7);
  // A boolean is neither of the protocol's token forms, integer and string.
  p["workDoneToken"] = true;
  EXPECT_EQ(read_update_download_params(p).error(),
            "data did not match any variant of untagged enum ProgressToken");
  // Unlike the check params, these are refused as an array outright, even with both required
  // values in order.
  EXPECT_EQ(read_update_download_params(json::array({"/u", info_json()})).error(),
            "invalid type: sequence, expected struct UpdateDownloadParams");
  // Two faults at once: the bad token is there, yet the missing folder is what gets reported.
  json missing = json::object();
  missing["workDoneToken"] = true;
  EXPECT_EQ(read_update_download_params(missing).error(), "missing field `updatesDir`");
}

TEST(UpdateRecords, Responses) {
  quillstone::update::UpdateCheckResponse r;
  r.app_name = "Quillstone - Tessaly";
  r.current_version = "6.1.0.0";
  auto j = write_update_check_response(r);
  ASSERT_TRUE(j);
  // Compared as text, which fixes the order of the members and shows that unset values are written
  // as null.
  EXPECT_EQ(j->dump(),
            R"({"appName":"Quillstone - Tessaly","currentVersion":"6.1.0.0","minorUpdate":null,)"
            R"("majorUpdate":null,"releaseNotesHtmlPath":null,"verifiedInstallerPath":null})");
  // The byte 0xFF occurs in no valid UTF-8 text, so the path has no JSON form and the writer
  // returns an error. The escape ends at the dot, which is no hex digit.
  r.verified_installer_path = "/u/\xff.exe";
  EXPECT_EQ(write_update_check_response(r).error(), "path contains invalid UTF-8 characters");
  EXPECT_EQ(write_update_download_response("/u/Setup.exe")->dump(),
            R"({"verifiedInstallerPath":"/u/Setup.exe"})");
}

} // namespace
} // namespace quillstone::server
