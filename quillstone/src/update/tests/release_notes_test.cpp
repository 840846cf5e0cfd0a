// The release notes page: its template and the Markdown that fills it.
#include <gtest/gtest.h>

#include "quillstone/update/release_notes.h"

namespace quillstone::update {
namespace {

// The exact size means that any edit of the template that changes its length, even in white space,
// needs a new number here.
TEST(ReleaseNotes, TemplateIsOneCrLfDocumentWithOnePlaceholder) {
  const std::string &page = release_notes_template();
  EXPECT_EQ(page.size(), 2914u);
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\r\n<html lang=\"en\">\r\n"));
  EXPECT_TRUE(page.ends_with("</html>\r\n"));
  // The first LF must directly follow the first CR; later line ends are covered only by the checks
  // at both ends of the page.
  EXPECT_EQ(page.find("\n", 0), page.find("\r\n") + 1);
  EXPECT_NE(page.find("<title>Release Notes</title>"), std::string::npos);
  EXPECT_NE(page.find("content: \"\xE2\x80\xA2\";"), std::string::npos);
  size_t first = page.find(kContentsPlaceholder);
  ASSERT_NE(first, std::string::npos);
  // A second placeholder would stay visible on the page, as only one is filled.
  EXPECT_EQ(page.find(kContentsPlaceholder, first + 1), std::string::npos);
}

TEST(ReleaseNotes, NoNotesNoPage) { EXPECT_FALSE(render_release_notes(UpdateInfo{}).has_value()); }

TEST(ReleaseNotes, MarkdownWithTheTwoExtensionsOnly) {
  struct Case {
    const char *markdown;
    const char *contains;
  };
  // The two extensions are tables and strikethrough. "[^1]: text" is an ordinary link definition
  // in Markdown, so the footnote turns into a link. Raw HTML is replaced by a comment, and a
  // javascript: link keeps its text but loses its target.
  const Case cases[] = {
      {"| a | b |\n|---|---|\n| 1 | 2 |\n", "<table>"},
      {"| a | b |\n|---|---|\n| 1 | 2 |\n", "<td>1</td>"},
      {"~~old~~ new", "<del>old</del> new"},
      {"- [ ] task", "<li>[ ] task</li>"},                   // task lists are not interpreted
      {"note[^1]\n\n[^1]: text", "<a href=\"text\">^1</a>"}, // nor are footnotes: a plain link
      {"www.example.com", "<p>www.example.com</p>"},         // nor bare links
      {"<script>alert(1)</script>", "<!-- raw HTML omitted -->"},
      {"[x](javascript:alert(1))", "<a href=\"\">x</a>"},
  };
  for (const auto &c : cases) {
    std::string html = render_markdown(c.markdown);
    EXPECT_NE(html.find(c.contains), std::string::npos) << c.markdown << " -> " << html;
    EXPECT_EQ(html.find("<script>"), std::string::npos) << c.markdown;
  }
}

TEST(ReleaseNotes, NotesFillThePlaceholderOnce) {
  UpdateInfo u;
  // The notes contain the placeholder themselves. It must survive as text, so inserted content is
  // not searched again.
  u.release_notes = "# 6.2\n\nMentions {{contents}} literally";
  auto page = render_release_notes(u);
  ASSERT_TRUE(page);
  EXPECT_NE(page->find("<div class=\"container\">\r\n        <h1>6.2</h1>\n"), std::string::npos);
  EXPECT_NE(page->find("Mentions {{contents}} literally"), std::string::npos);
}

} // namespace
} // namespace quillstone::update
