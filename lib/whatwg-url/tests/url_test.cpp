// The parser against the table of what Node's URL makes of the same inputs
// (node_url_cases.json, written by make_node_cases.js), and file paths both ways.
#include "whatwg_url/url.h"

#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using whatwg_url::Url;
using whatwg_url::UrlError;

namespace {

// Four table-driven tests run the parser and the file path conversions in both directions. The
// first table is read from disk, the others are inline. In the loops, an ASSERT on has_value()
// comes before the result is used, because reading the value or error that a result does not hold
// is undefined; it ends that test at the first bad row, while EXPECT lets later rows run.
TEST(UrlNodeTable, EveryInputParsesAsNodeParsesIt) {
  std::ifstream in("tests/node_url_cases.json");
  ASSERT_TRUE(in) << "run from the library folder";
  auto cases = nlohmann::json::parse(in);
  // A truncated or empty table would otherwise let the loop pass while checking little or nothing.
  ASSERT_GE(cases.size(), 200u);
  for (const auto &c : cases) {
    std::string input = c["input"];
    auto url = Url::parse(input);
    SCOPED_TRACE("input: " + input);
    // A null href marks an input that must be rejected. The streamed url->href() is evaluated only
    // when the expectation fails, which is when a value exists.
    if (c["href"].is_null()) {
      EXPECT_FALSE(url.has_value()) << "parsed as " << url->href();
      continue;
    }
    ASSERT_TRUE(url.has_value()) << whatwg_url::message(url.error());
    EXPECT_EQ(url->href(), c["href"].get<std::string>());
    // A missing host and an empty one both compare as "", so this check cannot tell them apart.
    EXPECT_EQ(url->host().value_or(""), c["hostname"].get<std::string>());
    EXPECT_EQ(url->path(), c["pathname"].get<std::string>());
  }
}

TEST(UrlErrors, ReasonsNameTheFault) {
  struct Case {
    const char *input;
    UrlError error;
  } cases[] = {
      {"Unit1.pas", UrlError::RelativeUrlWithoutBase},
      {"", UrlError::RelativeUrlWithoutBase},
      {"/home/me/a.pas", UrlError::RelativeUrlWithoutBase},
      {"http://", UrlError::EmptyHost},
      {"http://user@/", UrlError::EmptyHost},
      {"http://h:99999/", UrlError::InvalidPort},
      {"http://h:1a/", UrlError::InvalidPort},
      {"http://1.2.3.256/", UrlError::InvalidIpv4Address},
      {"http://[::1/", UrlError::InvalidIpv6Address},
      {"http://a<b/", UrlError::InvalidDomainCharacter},
      {"http://bücher.example/", UrlError::InvalidInternationalDomainName},
  };
  for (const auto &c : cases) {
    auto url = Url::parse(c.input);
    ASSERT_FALSE(url.has_value()) << c.input;
    EXPECT_EQ(url.error(), c.error) << c.input;
  }
  EXPECT_EQ(whatwg_url::message(UrlError::RelativeUrlWithoutBase), "relative URL without a base");
}

TEST(UrlFilePath, FileUrlsGiveWindowsOrPosixPaths) {
  struct Case {
    const char *url;
    std::optional<std::string> path;
  } cases[] = {
      {"file:///home/me/a%20b.pas", "/home/me/a b.pas"},
      {"file://localhost/home/me/a.pas", "/home/me/a.pas"},
      {"file:///C:/Users/me/Unit1.pas", "C:\\Users\\me\\Unit1.pas"},
      {"file:///c%3A/x", "c:\\x"},
      {"file:///C:", "C:\\"},
      {"file:///%C3%A4.pas", "/\xC3\xA4.pas"},
      {"file://server/share/a.pas", std::nullopt},
      {"file:///a%00b", std::nullopt},
      {"http://example.com/a", std::nullopt},
      {"untitled:Untitled-1", std::nullopt},
  };
  // Rows expecting no path must still parse; only the conversion may refuse them. Escapes count as
  // decoded: "c%3A" acts as the drive "c:", and "%00" is refused.
  for (const auto &c : cases) {
    auto url = Url::parse(c.url);
    ASSERT_TRUE(url.has_value()) << c.url;
    EXPECT_EQ(url->to_file_path(), c.path) << c.url;
  }
}

TEST(UrlFilePath, PathsGiveFileUrlsThatComeBack) {
  struct Case {
    const char *path;
    const char *href;
  } cases[] = {
      {"/home/me/a b.pas", "file:///home/me/a%20b.pas"},
      {"/home/me/a#1%?.pas", "file:///home/me/a%231%25%3F.pas"},
      {"C:\\Program Files\\x.pas", "file:///C:/Program%20Files/x.pas"},
      {"C:/x/y.pas", "file:///C:/x/y.pas"},
      {"\\\\server\\share\\a.pas", "file://server/share/a.pas"},
      {"/\xC3\xA4.pas", "file:///%C3%A4.pas"},
  };
  for (const auto &c : cases) {
    auto url = Url::from_file_path(c.path);
    ASSERT_TRUE(url.has_value()) << c.path;
    EXPECT_EQ(url->href(), c.href);
    // The share row has host "server", for which to_file_path gives none, so dereferencing it
    // would be undefined.
    if (url->host() == "") {
      std::string back = *url->to_file_path();
      std::string expected = c.path;
      // Drive paths come back with backslashes: "C:/x/y.pas" returns as "C:\x\y.pas". Indexing [1]
      // needs rows of at least two characters.
      if (expected[1] == ':')
        std::replace(expected.begin(), expected.end(), '/', '\\');
      EXPECT_EQ(back, expected);
    }
  }
  EXPECT_FALSE(Url::from_file_path("relative/a.pas").has_value());
  EXPECT_FALSE(Url::from_file_path("").has_value());
}

} // namespace
