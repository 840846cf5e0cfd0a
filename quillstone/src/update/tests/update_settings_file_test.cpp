// The update settings file of deployments and tests.
#include <gtest/gtest.h>

#include "quillstone/update/update_settings_file.h"

namespace quillstone::update {
namespace {

TEST(UpdateSettingsFile, MembersReplaceTheProductValues) {
  // No `clientKey` is given, so the default one must survive beside the members that are replaced.
  auto s = parse_update_settings(R"({"serviceUrl":"https://127.0.0.1:8443/","caFile":"/tmp/ca.pem",
    "signingPublicKey":"oqYHdZGbp8sCHWeOBRqoRiWdMUT1pwvPLeuqcpOm+pk="})");
  ASSERT_TRUE(s) << s.error().display();
  // The slash after the port is dropped: the text ends in `:8443/`, the parsed URL in `:8443`.
  EXPECT_EQ(s->service_url, "https://127.0.0.1:8443");
  EXPECT_EQ(s->extra_ca_file, "/tmp/ca.pem");
  EXPECT_EQ(s->secrets.client_key, kDefaultClientKey);
  // An empty object is valid: a member left out keeps its default.
  auto defaults = parse_update_settings("{}");
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->service_url, kDefaultUpdateServiceUrl);
  EXPECT_FALSE(defaults->extra_ca_file);
}

TEST(UpdateSettingsFile, RefusesWhatCannotBeUsed) {
  struct Case {
    const char *text;
    const char *error;
  };
  // A null `error` marks a text that must be accepted. The two refused client keys reach different
  // checks: `short` fails on its 5 characters, while the exclamation marks have the required 24
  // and get as far as the base64 check.
  const Case cases[] = {
      {"[]", "the settings are not a JSON object"},
      {R"({"serviceUrl":"http://updates.example.com"})",
       "`serviceUrl` must be an absolute https URL"},
      {R"({"serviceUrl":"https://updates.example.com/v1"})",
       "`serviceUrl` must name a host and port only"},
      {R"({"caFile":5})", "`caFile` must be a string"},
      {R"({"clientKey":"c2VjcmV0c2VjcmV0c2VjcmV0"})", nullptr},
      {R"({"clientKey":"short"})", "Invalid client key: expected 24 base64 characters, got 5"},
      {R"({"clientKey":"!!!!!!!!!!!!!!!!!!!!!!!!"})",
       "Invalid client key: not canonical standard base64"},
  };
  for (const auto &c : cases) {
    auto s = parse_update_settings(c.text);
    if (!c.error) {
      EXPECT_TRUE(s) << c.text;
      continue;
    }
    // Ends the test here if the text was accepted, before `error()` is called on a result that
    // holds settings.
    ASSERT_FALSE(s) << c.text;
    EXPECT_EQ(s.error().display(), c.error) << c.text;
  }
}

TEST(UpdateSettingsFile, AMissingFileIsNamed) {
  auto s = read_update_settings_file("/nonexistent/update.json");
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().display(), "Failed to read update settings `/nonexistent/update.json`");
}

} // namespace
} // namespace quillstone::update
