/*
 * Tests parse_doc_project on XML text that is mostly assembled by small helpers. minimal() gives a
 * complete file with replaceable parts, while file() and with_setting() build one from the
 * constants below, so that a case can omit, repeat or spoil a single setting. Accepted files are
 * compared field by field or as whole projects, and refused ones by their exact message. The
 * wizard tests read fixture files from disk instead.
 */
#include "quillstone/manifest/qsproj_reader.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace quillstone::manifest {
namespace {

// A minimal valid file; `extra` goes after the root's start tag and `tail` before its end.
std::string minimal(std::string_view extra = "", std::string_view root = "Project",
                    std::string_view outputs = "<Output Type=\"HTML\"><Active>true</Active>"
                                               "<OutputDirectory>out</OutputDirectory></Output>") {
  // {0} appears in both the start and the end tag, so a changed root name stays well-formed.
  return fmt::format(R"(<?xml version="1.0" encoding="UTF-8"?>
<{0} Version="1.1">{1}
  <Title>T</Title>
  <FileNamePolicy>0</FileNamePolicy>
  <CompilerVersion>27</CompilerVersion>
  <TargetPlatform>0</TargetPlatform>
  <Sources><Source>A.dpr</Source></Sources>
  <Outputs>{2}</Outputs>
</{0}>)",
                     root, extra, outputs);
}

// A file built from the given settings alone.
std::string file(std::string_view body, std::string_view attrs = " Version=\"1.0\"") {
  // `attrs` brings its own leading space; passing "" gives a root without attributes, which the
  // missing `@Version` cases use.
  return fmt::format("<Project{}>{}</Project>", attrs, body);
}

// Holds the required settings that are simple values. Sources and Outputs are separate constants
// so that a case can leave out, repeat or replace either.
constexpr std::string_view kRequired =
    "<Title>T</Title><FileNamePolicy>0</FileNamePolicy><CompilerVersion>0</CompilerVersion>"
    "<TargetPlatform>0</TargetPlatform>";
constexpr std::string_view kSources = "<Sources><Source>A.dpr</Source></Sources>";
constexpr std::string_view kOutputs =
    "<Outputs><Output Type=\"CHM\"><Active>0</Active><OutputFileName>a.chm</OutputFileName>"
    "</Output></Outputs>";

// Puts the setting ahead of the required ones. It should be an optional or unknown element, since
// a second Title, for example, would fail as a duplicate.
std::string with_setting(std::string_view setting) {
  return file(std::string(setting) + std::string(kRequired) + std::string(kSources) +
              std::string(kOutputs));
}

std::string error_of(std::string_view text) {
  auto r = parse_doc_project(text);
  if (r)
    return "<no error>";
  return r.error().display();
}

TEST(QsprojReader, MinimalFileTakesDefaults) {
  auto p = parse_doc_project(minimal());
  ASSERT_TRUE(p) << p.error().display();
  EXPECT_EQ(p->manifest_version, "1.1");
  EXPECT_EQ(p->title, "T");
  // From here on, the settings that minimal() leaves out must show their defaults: empty texts,
  // the Legacy theme and false flags.
  EXPECT_EQ(p->summary, "");
  EXPECT_EQ(p->footer_class, "");
  EXPECT_EQ(p->theme, Theme::Legacy);
  EXPECT_FALSE(p->global_search_paths || p->show_implementation_section ||
               p->show_private_members || p->show_protected_members || p->show_inherited_members ||
               p->show_property_accessors);
  // minimal() writes 27, which is the number of Delphi12.
  EXPECT_EQ(p->compiler_version, ProjectCompilerVersion::Delphi12);
  EXPECT_EQ(p->sources.source, std::vector<std::string>{"A.dpr"});
  ASSERT_EQ(p->outputs.output.size(), 1u);
  // std::get throws if the output has another type, so this line checks the kind as well as the
  // values.
  EXPECT_EQ(std::get<HtmlOutput>(p->outputs.output[0]), (HtmlOutput{true, "out"}));
}

// The two files differ in the root's name alone and must give equal projects.
TEST(QsprojReader, RootNameIsNotExamined) {
  auto a = parse_doc_project(minimal("", "Project"));
  auto b = parse_doc_project(minimal("", "DocProject"));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, *b);
}

TEST(QsprojReader, WizardFileWithAllFourOutputs) {
  // The path is relative, so the test has to run from the folder that contains tests/. If the file
  // cannot be opened, the text is empty and the parse fails with "unexpected end of input".
  std::ifstream in("tests/fixtures/wizard_1_0.qsproj", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  auto p = parse_doc_project(ss.str());
  ASSERT_TRUE(p) << p.error().display();
  EXPECT_EQ(p->manifest_version, "1.0");
  EXPECT_EQ(p->title, "Spring4D");
  // The reader decodes the markup but leaves the placeholder in place; expanding it is a separate
  // step.
  EXPECT_EQ(p->header_html, "<b>Spring</b> <%Title%>");
  EXPECT_EQ(p->custom_defines, "SPRING;DOCS");
  EXPECT_TRUE(p->show_protected_members);
  EXPECT_EQ(p->file_name_policy, FileNamePolicy::UniqueId);
  EXPECT_EQ(p->compiler_version, ProjectCompilerVersion::Delphi11);
  EXPECT_EQ(p->target_platform, TargetPlatform::Win64);
  EXPECT_EQ(p->sources.source,
            (std::vector<std::string>{"..\\Source\\Spring.dpk", "C:\\x\\B.dpr"}));
  // An ASSERT, because the lines below index four entries and must not run on a shorter list.
  ASSERT_EQ(p->outputs.output.size(), 4u);
  EXPECT_EQ(std::get<HtmlOutput>(p->outputs.output[0]), (HtmlOutput{true, "Help\\Html"}));
  EXPECT_EQ(std::get<ChmOutput>(p->outputs.output[1]), (ChmOutput{false, "Help\\Spring.chm"}));
  EXPECT_EQ(std::get<MsHelp2Output>(p->outputs.output[2]),
            (MsHelp2Output{false, "Help\\Spring.HxS", "Spring", "SpringTitle"}));
  EXPECT_EQ(std::get<HelpAndManualOutput>(p->outputs.output[3]),
            (HelpAndManualOutput{false, "Help\\Spring.xml"}));
}

TEST(QsprojReader, WizardFileVersion11ReadsTheSame) {
  std::ifstream a("tests/fixtures/wizard_1_0.qsproj", std::ios::binary);
  std::ifstream b("tests/fixtures/wizard_1_1.qsproj", std::ios::binary);
  std::stringstream sa, sb;
  sa << a.rdbuf();
  sb << b.rdbuf();
  auto pa = parse_doc_project(sa.str());
  auto pb = parse_doc_project(sb.str());
  // `pb` is tested again in the message because its error can be read only when it holds one.
  ASSERT_TRUE(pa && pb) << (pb ? "" : pb.error().display());
  EXPECT_EQ(pb->manifest_version, "1.1");
  // Levels the one field that is meant to differ, so that the whole projects can be compared and
  // any other difference shows.
  pb->manifest_version = pa->manifest_version;
  EXPECT_EQ(*pa, *pb);
}

TEST(QsprojReader, TextValues) {
  struct Case {
    std::string_view setting;
    std::string expected_header;
  };
  // The cases cover escaped markup, CDATA surrounded by white space that is trimmed, a value
  // interrupted by a comment, an empty element, and inner spaces that must survive. The bytes E2
  // 80 94 are the UTF-8 form of U+2014.
  const Case cases[] = {
      {"<HeaderHtml>&lt;b&gt;x&lt;/b&gt;</HeaderHtml>", "<b>x</b>"},
      {"<HeaderHtml>\r\n\t <![CDATA[<i>a</i>]]> \r\n</HeaderHtml>", "<i>a</i>"},
      {"<HeaderHtml>a &amp; <!-- note -->b&#x2014;</HeaderHtml>", "a & b\xE2\x80\x94"},
      {"<HeaderHtml/>", ""},
      {"<HeaderHtml>  inner  space  </HeaderHtml>", "inner  space"},
  };
  for (const auto &c : cases) {
    auto p = parse_doc_project(with_setting(c.setting));
    ASSERT_TRUE(p) << c.setting << ": " << p.error().display();
    EXPECT_EQ(p->header_html, c.expected_header) << c.setting;
  }
}

TEST(QsprojReader, AcceptedValues) {
  struct Case {
    std::string_view setting;
    // A plain function pointer is enough, as the lambdas below capture nothing.
    bool (*check)(const DocProject &);
  };
  // Spaces around a boolean are accepted because element text is trimmed first. The Description
  // case is an unknown element with nested children; finding the title "T" afterwards shows that
  // the skip ended at the right tag.
  const Case cases[] = {
      {"<ShowPrivateMembers>1</ShowPrivateMembers>",
       [](const DocProject &p) { return p.show_private_members; }},
      {"<ShowPrivateMembers> true </ShowPrivateMembers>",
       [](const DocProject &p) { return p.show_private_members; }},
      {"<ShowPrivateMembers>0</ShowPrivateMembers>",
       [](const DocProject &p) { return !p.show_private_members; }},
      {"<Theme>Learn</Theme>", [](const DocProject &p) { return p.theme == Theme::Learn; }},
      {"<Theme>Legacy</Theme>", [](const DocProject &p) { return p.theme == Theme::Legacy; }},
      {"<Description><Nested a='1'><Deep/></Nested>text</Description>",
       [](const DocProject &p) { return p.title == "T"; }},
  };
  for (const auto &c : cases) {
    auto p = parse_doc_project(with_setting(c.setting));
    ASSERT_TRUE(p) << c.setting << ": " << p.error().display();
    EXPECT_TRUE(c.check(*p)) << c.setting;
  }
}

TEST(QsprojReader, NumbersAndRanges) {
  struct Case {
    std::string_view compiler_version;
    std::string_view expected; // a variant name or the error
  };
  // Valid numbers run from 0 to 28. "+7" and "007" are both 7, and " 28 " is trimmed. 255 still
  // fits a u8 and so fails the range check with the full list, while 256 fails earlier as no u8.
  // Signs other than "+", letters, inner spaces and a missing digit give the same type error.
  const Case cases[] = {
      {" 28 ", "Delphi13"},
      {"+7", "Delphi8"},
      {"007", "Delphi8"},
      {"10", "Delphi2007"},
      {"11", "Delphi2009"},
      {"29", "invalid value: 29, expected one of: 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, "
             "14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28"},
      {"255", "invalid value: 255, expected one of: 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, "
              "13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28"},
      {"256", "invalid type: string \"256\", expected u8"},
      {"-1", "invalid type: string \"-1\", expected u8"},
      {"Delphi12", "invalid type: string \"Delphi12\", expected u8"},
      {"", "invalid type: string \"\", expected u8"},
      {"+", "invalid type: string \"+\", expected u8"},
      {"1 2", "invalid type: string \"1 2\", expected u8"},
  };
  for (const auto &c : cases) {
    std::string text = file(fmt::format(
        "<Title>T</Title><FileNamePolicy>0</FileNamePolicy><CompilerVersion>{}</CompilerVersion>"
        "<TargetPlatform>0</TargetPlatform>{}{}",
        c.compiler_version, kSources, kOutputs));
    auto p = parse_doc_project(text);
    // Puts the variant name or the error message into one string, so that a single table can hold
    // accepted and refused numbers.
    std::string got = p ? std::string(name(p->compiler_version)) : p.error().display();
    EXPECT_EQ(got, c.expected) << "CompilerVersion '" << c.compiler_version << "'";
  }
}

TEST(QsprojReader, Errors) {
  struct Case {
    std::string text;
    std::string_view error;
  };
  // Copies as std::string, because two string views cannot be joined with "+".
  const std::string sources(kSources), outputs(kOutputs), required(kRequired);
  // Wraps the given fields in a single HTML output, for cases where one field is absent or wrong.
  auto html = [](std::string_view inner) {
    return fmt::format("<Outputs><Output Type=\"HTML\">{}</Output></Outputs>", inner);
  };
  // Each text is meant to fail, and the message must match in full. Several of the files lack more
  // than one setting: without a Version attribute, `@Version` is named although Title is absent
  // too, because the check follows the reader's table. The attribute Title="T" does not satisfy
  // the Title element. An empty list names its missing item, Source or Output, and not the list
  // itself.
  const Case cases[] = {
      // Missing settings, reported in a fixed order.
      {file(required + sources + outputs, ""), "missing field `@Version`"},
      {file("<FileNamePolicy>0</FileNamePolicy>" + sources + outputs, ""),
       "missing field `@Version`"},
      {file(sources + outputs), "missing field `Title`"},
      {file(sources + outputs, " Version=\"1\" Title=\"T\""), "missing field `Title`"},
      {file("<Title>T</Title>" + sources + outputs), "missing field `FileNamePolicy`"},
      {file("<Title>T</Title><FileNamePolicy>0</FileNamePolicy>"),
       "missing field `CompilerVersion`"},
      {file(required), "missing field `Sources`"},
      {file(required + sources), "missing field `Outputs`"},
      {"<Project Version=\"1\"/>", "missing field `Title`"},
      // Duplicates.
      {file("<Title>A</Title>" + required + sources + outputs), "duplicate field `Title`"},
      {file(required + sources + outputs + sources), "duplicate field `Sources`"},
      {file(required + "<Sources><Source>a</Source><Foo/><Source>b</Source></Sources>" + outputs),
       "duplicate field `Source`"},
      {file(required + sources +
            "<Outputs><Output Type=\"HTML\"><Active>1</Active><Active>1</Active>"
            "<OutputDirectory>o</OutputDirectory></Output></Outputs>"),
       "duplicate field `Active`"},
      // Lists.
      {file(required + "<Sources></Sources>" + outputs), "missing field `Source`"},
      {file(required + "<Sources/>" + outputs), "missing field `Source`"},
      {file(required + sources + "<Outputs> <!-- none --> </Outputs>"), "missing field `Output`"},
      {file(required + "<Sources>A.dpr</Sources>" + outputs),
       "invalid type: string \"A.dpr\", expected struct Sources"},
      {file(required + sources + "<Outputs>x</Outputs>"),
       "invalid type: string \"x\", expected struct Outputs"},
      // Outputs.
      {file(required + sources + html("<Active>false</Active>")),
       "missing field `OutputDirectory`"},
      {file(required + sources + html("<OutputDirectory>o</OutputDirectory>")),
       "missing field `Active`"},
      {file(required + sources + "<Outputs><Output/></Outputs>"), "missing field `@Type`"},
      {file(required + sources + "<Outputs><Output><Active>1</Active></Output></Outputs>"),
       "unknown field `Active`, expected `@Type`"},
      {file(required + sources + "<Outputs><Output Kind=\"x\" Type=\"HTML\"/></Outputs>"),
       "unknown field `@Kind`, expected `@Type`"},
      {file(required + sources + "<Outputs><Output Type=\"PDF\"/></Outputs>"),
       "unknown field `PDF`, expected one of `HTML`, `CHM`, `MSHELP2`, `HelpAndManual`"},
      {file(required + sources + "<Outputs><Output Type=\"chm\"/></Outputs>"),
       "unknown field `chm`, expected one of `HTML`, `CHM`, `MSHELP2`, `HelpAndManual`"},
      {file(required + sources +
            "<Outputs><Output Type=\"MSHELP2\"><Active>1</Active><OutputFileName>a</OutputFileName>"
            "<Namespace>n</Namespace></Output></Outputs>"),
       "missing field `TitleID`"},
      {file(required + sources + html("<Active>yes</Active><OutputDirectory>o</OutputDirectory>")),
       "invalid type: string \"yes\", expected a boolean"},
      // Values.
      {with_setting("<ShowPrivateMembers>True</ShowPrivateMembers>"),
       "invalid type: string \"True\", expected a boolean"},
      {with_setting("<GlobalSearchPaths>FALSE</GlobalSearchPaths>"),
       "invalid type: string \"FALSE\", expected a boolean"},
      {with_setting("<Theme>learn</Theme>"),
       "unknown variant `learn`, expected `Legacy` or `Learn`"},
      {file("<Title>T</Title><FileNamePolicy>3</FileNamePolicy><CompilerVersion>0</CompilerVersion>"
            "<TargetPlatform>0</TargetPlatform>" +
            sources + outputs),
       "invalid value: 3, expected one of: 0, 1, 2"},
      {file("<Title>T</Title><FileNamePolicy>0</FileNamePolicy><CompilerVersion>0</CompilerVersion>"
            "<TargetPlatform>13</TargetPlatform>" +
            sources + outputs),
       "invalid value: 13, expected one of: 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12"},
      // The envelope.
      {"", "unexpected end of input"},
      {"<?xml version=\"1.0\"?>\r\n<!-- only a comment -->", "unexpected end of input"},
      {"hello <Project/>", "invalid type: string \"hello\", expected struct DocProject"},
  };
  // The file's text is printed on a mismatch, since the cases have no names.
  for (const auto &c : cases)
    EXPECT_EQ(error_of(c.text), c.error) << c.text;
}

TEST(QsprojReader, MalformedXmlIsReported) {
  // These break the XML itself: an end tag with the wrong name, an unknown entity, a text that
  // stops early and a start of an end tag that is never finished. In the third, the 12 bytes cut
  // off are the ten of the root's end tag, the line feed and the ">" of the Outputs end tag, so
  // the text stops inside that last tag.
  const std::string cases[] = {
      file(std::string(kRequired) + "<Sources><Source>a</Sourcex></Sources>"),
      file(std::string(kRequired) + "<Summary>&bogus;</Summary>"),
      minimal().substr(0, minimal().size() - 12), // the root is never closed
      "<Project Version=\"1\"><Title>T</Title",
  };
  for (const auto &text : cases) {
    auto p = parse_doc_project(text);
    // An ASSERT, as reading the error of a successful result would be undefined.
    ASSERT_FALSE(p) << text;
    // The wording is left open here. What counts is that there is a message and that it fits on
    // one line.
    EXPECT_FALSE(p.error().display().empty());
    EXPECT_EQ(p.error().display().find('\n'), std::string::npos) << p.error().display();
  }
}

TEST(QsprojReader, ByteOrderMarkAndUnknownRootAttributes) {
  // The three bytes are the UTF-8 byte order mark, which must not count as stray text before the
  // root.
  std::string text = "\xEF\xBB\xBF" + minimal();
  // 13 is the length of Version="1.1" with its quotes. The search cannot hit the XML declaration,
  // which spells `version` in lower case. The unknown xmlns attribute comes first, to show that it
  // is passed over and the one after it is still read.
  text.replace(text.find("Version=\"1.1\""), 13, "xmlns=\"urn:x\" Version=\"a &amp; b \"");
  auto p = parse_doc_project(text);
  ASSERT_TRUE(p) << p.error().display();
  EXPECT_EQ(p->manifest_version, "a & b "); // attributes are not trimmed
}

} // namespace
} // namespace quillstone::manifest
