// The bug report's system text and the tracker address made from it.
#include "corvane/feedback.h"

#include <gtest/gtest.h>

namespace corvane::feedback {
namespace {

// Fixed facts in place of the real machine's, so that the expected text can be compared literally.
TSystemFacts Facts() {
  return {"Debian GNU/Linux 12 (bookworm) 6.1.0-18-amd64", 144, 2, "en_US", "102.0.5005.177"};
}

TEST(IssueReporter, SystemInformation) {
  TIssueReporter reporter("Quillstone", "6.2.0.1027", "Delphi 12 Athens", "https://t.example/new",
                          Facts());
  EXPECT_EQ(reporter.GetSystemInformation(),
            "- App: Quillstone (Version 6.2.0.1027)\r\n"
            "- IDE: Delphi 12 Athens\r\n"
            "- OS: Debian GNU/Linux 12 (bookworm) 6.1.0-18-amd64\r\n"
            "- Screen.PixelsPerInch: 144\r\n"
            "- Screen.MonitorCount: 2\r\n"
            "- Keyboard Layout: en_US\r\n"
            "- IE: 102.0.5005.177\r\n");
}

TEST(IssueReporter, IssueUrl) {
  TIssueReporter reporter("Q", "1", "Delphi 12", "https://t.example/new", {"L", 96, 1, "de", "9"});
  // Decoded, this is a heading for the steps, two blank lines to fill in, then the system text
  // under its own heading. Line breaks are CRLF, hence %0D%0A, while colons and parentheses stay
  // as they are.
  const std::string body =
      "%23%23%20Steps%20to%20Reproduce%0D%0A%0D%0A%0D%0A%23%23%20System%20Information%0D%0A"
      "-%20App:%20Q%20(Version%201)%0D%0A-%20IDE:%20Delphi%2012%0D%0A-%20OS:%20L%0D%0A"
      "-%20Screen.PixelsPerInch:%2096%0D%0A-%20Screen.MonitorCount:%201%0D%0A"
      "-%20Keyboard%20Layout:%20de%0D%0A-%20IE:%209%0D%0A";
  EXPECT_EQ(reporter.GetIssueUrl(), "https://t.example/new?body=" + body); // no "&labels="
  const std::string_view bug[] = {kBugLabel};
  EXPECT_EQ(reporter.GetIssueUrl(bug), "https://t.example/new?body=" + body + "&labels=C-bug");
  // Labels are joined by a bare comma, and each label's own text is encoded, so the space becomes
  // %20.
  const std::string_view two[] = {"C-bug", "area ide"};
  EXPECT_EQ(reporter.GetIssueUrl(two),
            "https://t.example/new?body=" + body + "&labels=C-bug,area%20ide");
}

TEST(IssueReporter, BodyCannotEndOrAddParameters) {
  TIssueReporter reporter("Q", "1", "Delphi & C++ Builder 12 = RAD Studio?",
                          "https://t.example/new", {"a+b #1 100%25", 96, 1, "", ""});
  std::string url = reporter.GetIssueUrl();
  std::string query = url.substr(url.find('?') + 1);
  EXPECT_TRUE(query.starts_with("body="));
  // The search starts at 5, just past "body=", whose equals sign is the one allowed. With no
  // labels given, a later separator could only come from unescaped report text.
  EXPECT_EQ(query.find_first_of("&=?#+", 5), std::string::npos) << query;
  EXPECT_NE(query.find("Delphi%20%26%20C%2B%2B%20Builder%2012%20%3D%20RAD%20Studio%3F"),
            std::string::npos);
  EXPECT_NE(query.find("a%2Bb%20%231%20100%2525"), std::string::npos); // "%25" is text, not a code

  // The first row lists characters that pass through unchanged. The others are escaped byte by
  // byte in uppercase hex: é is two bytes in UTF-8 and gives %C3%A9, € is three and gives
  // %E2%82%AC.
  struct {
    const char *text;
    const char *expected;
  } cases[] = {
      {"AZaz09-._~/:@!$'(),;", "AZaz09-._~/:@!$'(),;"},
      {" \t\r\n", "%20%09%0D%0A"},
      {"&=+?#%", "%26%3D%2B%3F%23%25"},
      {"*<>\"{}|\\^[]`", "%2A%3C%3E%22%7B%7D%7C%5C%5E%5B%5D%60"},
      {"é€", "%C3%A9%E2%82%AC"},
      {"\x7f", "%7F"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(EncodeQueryComponent(c.text), c.expected) << c.text;
}

} // namespace
} // namespace corvane::feedback
