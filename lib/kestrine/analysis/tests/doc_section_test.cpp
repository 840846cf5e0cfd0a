#include "kestrine/analysis/doc_section.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrine::analysis::doc::section {
namespace {

// "Kind:elem[attr],..." for each section: the kind's title (or the element name for
// the untitled kinds) and the `id` attribute of every node, so order and choice show.
std::string describe(std::string_view xml) {
  auto doc = xml_tree::Document::parse(xml);
  EXPECT_TRUE(doc.has_value()) << xml;
  std::string out;
  for (const Section &s : split_sections(doc->root_element())) {
    if (!out.empty())
      out += " | ";
    out += std::string(
        title(s.kind).value_or(s.kind == SectionKind::Summary ? "summary" : "preliminary"));
    out += ":";
    for (const xml_tree::Node &n : s.nodes)
      out += std::string(n.attribute("id").value_or("-"));
  }
  return out;
}

TEST(SplitSections, PresentationOrderAndKeptElements) {
  struct Case {
    const char *xml;
    const char *sections;
  } cases[] = {
      {"<doc><summary/><remarks/></doc>", "summary:- | Remarks:-"},
      {"<doc><remarks id='r'/><example id='e'/><summary id='s'/></doc>",
       "summary:s | Remarks:r | Examples:e"},
      {"<doc><summary id='1'/><summary id='2'/></doc>", "summary:2"},
      {"<doc><param id='a'/><returns/><param id='b'/><param id='c'/></doc>",
       "Parameters:abc | Returns:-"},
      {"<doc><threadsafety/><exception id='x'/></doc>", "Exceptions:x | Thread Safety:-"},
      // Every kind once, written in reverse presentation order.
      {"<doc><seealso id='k'/><threadsafety id='j'/><exception id='i'/><value id='h'/><returns "
       "id='g'/>"
       "<param id='f'/><typeparam id='e'/><example id='d'/><remarks id='c'/><preliminary id='b'/>"
       "<summary id='a'/></doc>",
       "summary:a | preliminary:b | Remarks:c | Examples:d | Type Parameters:e | Parameters:f | "
       "Returns:g | "
       "Value:h | Exceptions:i | Thread Safety:j | See Also:k"},
      // Not sections: other letter case, grandchildren, unknown names.
      {"<doc><Summary/><remarks><param "
       "id='p'/></remarks><summary><seealso/></summary><para/></doc>",
       "summary:- | Remarks:-"},
      {"<doc/>", ""},
      {"<doc>just text<!-- c --></doc>", ""},
      {"<doc xmlns:x='urn:x'><x:returns id='n'/></doc>", "Returns:n"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(describe(c.xml), c.sections) << c.xml;
}

TEST(SectionTitles, TitledAndUntitledKinds) {
  EXPECT_EQ(title(SectionKind::Summary), std::nullopt);
  EXPECT_EQ(title(SectionKind::Preliminary), std::nullopt);
  EXPECT_EQ(title(SectionKind::TypeParameters), "Type Parameters");
  EXPECT_EQ(title(SectionKind::ThreadSafety), "Thread Safety");
  EXPECT_EQ(title(SectionKind::SeeAlso), "See Also");
}

TEST(NoteTitle, TableHitsAndUnchangedTypes) {
  struct Case {
    std::string_view type, title;
  } cases[] = {
      {"tip", "Tip"},
      {"bcb", "C++ Builder Note"},
      {"note", "Note"},
      {"caller", "Notes to Callers"},
      {"delphi", "Delphi Note"},
      {"inherit", "Notes to Inheritors"},
      {"caution", "Caution"},
      {"warning", "Warning"},
      {"security", "Security Note"},
      {"implement", "Notes to Implementers"},
      {"important", "Important Note"},
      {"Warning", "Warning"},
      {"TIP", "TIP"},
      {"custom", "custom"},
      {"", ""},
      {"implements", "implements"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(note_title(c.type), c.title) << c.type;
  std::string owned = "Caution";
  EXPECT_EQ(note_title(owned).data(), owned.data()); // not in the table: the argument itself
}

} // namespace
} // namespace kestrine::analysis::doc::section
