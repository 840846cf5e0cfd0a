/*
 * Tests how a documentation project gets its defaults, loads, saves and collects its sources. Most
 * tests run a table of cases, each with its own temporary folder, and compare fields or exact
 * error messages. Saved files are checked from two sides: the quillstone manifest reader parses
 * them, and the project class loads them again. The last test goes through the whole path, from
 * importing a project group to running the quillstone program on the saved result.
 */
#include "docgen/models/documentation_project.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "corvane/exceptions.h"
#include "corvane/xml.h"
#include "quillstone/manifest/qsproj_reader.h"
#include "temp_dir.h"

// POSIX leaves this declaration to the program. It hands the test's own environment to the process
// spawned in the last test.
extern char **environ;

namespace docgen::models {
namespace {

namespace fs = std::filesystem;
namespace manifest = quillstone::manifest;
using testing::ReadAll;
using testing::TempDir;

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// A project file around `body`, the children of its root.
std::string ProjectXml(std::string_view version, std::string_view body) {
  // The body goes in as raw markup, so a case must escape its own text, or leave it broken on
  // purpose.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Project Version=\"" +
         std::string(version) + "\">" + std::string(body) + "</Project>";
}

TEST(DocumentationProjectTest, CreatedWithTheProductDefaults) {
  TDocumentationProject p;
  EXPECT_EQ(p.Version, "1.1");
  EXPECT_EQ(p.HeaderHtml, "<%TopicTitle%>");
  EXPECT_TRUE(p.FooterHtml.starts_with("Powered by <a ")) << p.FooterHtml;
  EXPECT_NE(p.FooterHtml.find(" target=\"_blank\""), std::string::npos) << p.FooterHtml;
  EXPECT_TRUE(p.ShowProtectedMembers && p.ShowInheritedMembers && p.ShowPropertyAccessors);
  EXPECT_FALSE(p.GlobalSearchPaths || p.ShowImplementationSection || p.ShowPrivateMembers);
  // The number pins the stored value as well as the default; 28 is also the highest that loading
  // accepts, as the range test below shows.
  EXPECT_EQ(static_cast<int>(p.CompilerVersion), 28);
  EXPECT_EQ(p.Outputs.HTML, (THtmlOutput{true, "Doc\\Html"}));
  EXPECT_EQ(p.Outputs.CHM, (TChmOutput{true, "Doc\\CHM\\Example.chm"}));
  EXPECT_EQ(p.Outputs.MSHelp2, (TMSHelp2Output{false, "Doc\\MSHelp2\\Example.HxS", "", "library"}));
  EXPECT_EQ(p.Outputs.HelpAndManual, (THelpAndManualOutput{false, "Doc\\HM\\Example.hmxp"}));
}

// Title and output names take the file name without its last extension, whether the path uses
// slashes or backslashes. The namespace keeps just ASCII letters, digits and underscores, so
// "My-Lib 2" becomes "MyLib2" and "Straße" becomes "Strae".
TEST(DocumentationProjectTest, InitNewNamesTheOutputsAfterTheFile) {
  struct Case {
    const char *path;
    const char *title;
    const char *ns;
  } cases[] = {
      {"C:\\Work\\My-Lib 2.qsproj", "My-Lib 2", "MyLib2"},
      {"/home/ann/docs/Acme_Core.v2.qsproj", "Acme_Core.v2", "Acme_Corev2"},
      {"Straße.qsproj", "Straße", "Strae"},
  };
  for (const Case &c : cases) {
    TDocumentationProject p;
    p.InitNew(c.path);
    std::string n = c.title;
    EXPECT_EQ(p.Title, n);
    EXPECT_EQ(p.Outputs.HTML, (THtmlOutput{true, "build\\docs\\html"}));
    EXPECT_EQ(p.Outputs.CHM, (TChmOutput{true, "build\\docs\\chm\\" + n + ".chm"}));
    EXPECT_EQ(p.Outputs.MSHelp2,
              (TMSHelp2Output{false, "build\\docs\\mshelp2\\" + n + ".HxS", c.ns, "library"}));
    EXPECT_EQ(p.Outputs.HelpAndManual,
              (THelpAndManualOutput{false, "build\\docs\\hm\\" + n + ".hmxp"}));
    // InitNew takes names from the path but does not adopt it as the project's file, so a caller
    // has to set FileName before calling Save.
    EXPECT_EQ(p.FileName, "");
  }
}

TEST(DocumentationProjectTest, LoadReadsEveryFieldAndUpgradesVersionOne) {
  // The HTML is escaped here, so the loader sees it as the text of one element and not as child
  // elements.
  const std::string header =
      "<HeaderHtml>&lt;h1&gt;&lt;%title%&gt; &lt;%Title%&gt;&lt;/h1&gt;</HeaderHtml>";
  struct Case {
    const char *name;
    std::string xml;
    std::string version, header;
  } cases[] = {
      {"1.0", ProjectXml("1.0", header), "1.1", "<h1><%TopicTitle%> <%TopicTitle%></h1>"},
      {"1.1", ProjectXml("1.1", header), "1.1", "<h1><%title%> <%Title%></h1>"},
      {"other", ProjectXml("0.9", header), "0.9", "<h1><%title%> <%Title%></h1>"},
      {"no version", "<Doc>" + header + "</Doc>", "", "<h1><%title%> <%Title%></h1>"},
  };
  // Only version "1.0" is upgraded: its title placeholder, in either case, becomes <%TopicTitle%>
  // and the version becomes "1.1". Other versions, and a root without one, keep both the header
  // and the version as read.
  for (const Case &c : cases) {
    TempDir dir;
    TDocumentationProject p;
    p.LoadFromFile(dir.Write("Api.qsproj", c.xml));
    EXPECT_EQ(p.Version, c.version) << c.name;
    EXPECT_EQ(p.HeaderHtml, c.header) << c.name;
    EXPECT_EQ(p.FileName, dir / "Api.qsproj");
    if (c.version == "1.1") // saving a read "1.0" file writes "1.1"
      EXPECT_NE(p.SaveText().find("<Project Version=\"1.1\">"), std::string::npos) << c.name;
  }
}

TEST(DocumentationProjectTest, LoadOfAbsentElementsAndOutputs) {
  TempDir dir;
  TDocumentationProject p;
  // These values are set first to show that a load replaces what the object held, even where the
  // file has no such element.
  p.Title = "stale";
  p.Sources = {"Old.dpr"};
  p.LoadFromFile(dir.Write("My Lib.qsproj", ProjectXml("1.1", "<Title>T</Title>")));
  EXPECT_EQ(p.Title, "T");
  // An absent text element is read as empty and does not fall back to the default footer of a new
  // project. The flags and the compiler version below do keep their defaults.
  EXPECT_EQ(p.FooterHtml, "");
  EXPECT_EQ(p.HeaderHtml, "");
  EXPECT_TRUE(p.Sources.empty());
  EXPECT_TRUE(p.CustomDefines.empty());
  EXPECT_TRUE(p.ShowProtectedMembers && p.ShowInheritedMembers && p.ShowPropertyAccessors);
  EXPECT_EQ(static_cast<int>(p.CompilerVersion), 28);
  TDocumentationProject created;
  EXPECT_EQ(p.Outputs.HTML, created.Outputs.HTML);
  EXPECT_EQ(p.Outputs.CHM, created.Outputs.CHM);
  // This default follows the name of the loaded file, unlike the "Example" names that the
  // constructor gives.
  EXPECT_EQ(p.Outputs.HelpAndManual, (THelpAndManualOutput{false, "Doc\\HM\\My Lib.hmxp"}));
}

TEST(DocumentationProjectTest, OutputTypesCompareWithoutCase) {
  struct Case {
    const char *outputs;
    std::string error; // "" when the load succeeds
  } cases[] = {
      {"<Output Type=\"chm\"><Active>false</Active><OutputFileName>x.chm</OutputFileName></Output>",
       ""},
      {"<Output Type=\"helpandmanual\"><Active>TRUE</Active><OutputFileName/></Output>", ""},
      {"<Output Type=\"PDF\"><Active>true</Active></Output>", "Invalid output Type: PDF"},
      {"<Output><Active>true</Active></Output>", "Invalid output Type: "},
  };
  // The first two cases differ from the usual spelling only in case and must load. An unknown type
  // and a missing one must both fail, the missing one with an empty name in the message.
  for (const Case &c : cases) {
    TempDir dir;
    TDocumentationProject p;
    std::string path =
        dir.Write("A.qsproj", ProjectXml("1.1", "<Title>Kept</Title><Outputs>" +
                                                    std::string(c.outputs) + "</Outputs>"));
    if (!c.error.empty()) {
      try {
        p.LoadFromFile(path);
        // Reached only when the load did not throw. It records a failure and lets the remaining
        // cases run.
        ADD_FAILURE() << "no error for " << c.outputs;
      } catch (const corvane::EInvalidOpException &e) {
        EXPECT_EQ(e.Message(), c.error);
      }
      EXPECT_EQ(p.Title, "Kept"); // what was read before the failure stays
      continue;
    }
    p.LoadFromFile(path);
    // Neither of the successful cases lists an HTML output, so that one must keep its default.
    EXPECT_EQ(p.Outputs.HTML, (THtmlOutput{true, "Doc\\Html"})) << c.outputs;
  }
  EXPECT_EQ(OutputTypeFromText("mshelp2"), TOutputType::otMSHELP2);
  EXPECT_EQ(OutputTypeFromText("Html"), TOutputType::otHTML);
}

TEST(DocumentationProjectTest, LaterOutputsAndTheHelpAndManualDefault) {
  TempDir dir;
  TDocumentationProject p;
  // The input combines several rules: a repeated CHM entry, where the later one wins; an Active
  // value of "1", read as true; an empty Help and Manual name, replaced by one made from
  // "Help.qsproj"; and a second Outputs element, which is ignored.
  p.LoadFromFile(dir.Write(
      "Help.qsproj",
      ProjectXml(
          "1.1",
          "<Outputs><Output "
          "Type=\"CHM\"><Active>false</Active><OutputFileName>a.chm</OutputFileName></Output>"
          "<Output "
          "Type=\"CHM\"><Active>true</Active><OutputFileName>b.chm</OutputFileName></Output>"
          "<Output "
          "Type=\"MSHELP2\"><Active>1</Active><OutputFileName>m.HxS</OutputFileName><Namespace>N</"
          "Namespace>"
          "<TitleID>t</TitleID></Output>"
          "<Output "
          "Type=\"HelpAndManual\"><Active>true</Active><OutputFileName></OutputFileName></Output>"
          "</Outputs><Outputs><Output Type=\"HTML\"><Active>false</Active></Output></Outputs>")));
  EXPECT_EQ(p.Outputs.CHM, (TChmOutput{true, "b.chm"}));
  EXPECT_EQ(p.Outputs.MSHelp2, (TMSHelp2Output{true, "m.HxS", "N", "t"}));
  EXPECT_EQ(p.Outputs.HelpAndManual, (THelpAndManualOutput{true, "Doc\\HM\\Help.hmxp"}));
  EXPECT_EQ(p.Outputs.HTML, (THtmlOutput{true, "Doc\\Html"})); // only the first Outputs counts
}

TEST(DocumentationProjectTest, ValuesThatDoNotConvertStopTheLoad) {
  struct Case {
    const char *element;
    const char *message;
  } cases[] = {
      {"<ShowPrivateMembers>yes</ShowPrivateMembers>", "'yes' is not a valid boolean value"},
      {"<ShowPrivateMembers></ShowPrivateMembers>", "'' is not a valid boolean value"},
      {"<CompilerVersion>x</CompilerVersion>", "'x' is not a valid integer value"},
      {"<CompilerVersion>29</CompilerVersion>", "CompilerVersion: 29 is out of range 0..28"},
      {"<TargetPlatform>-1</TargetPlatform>", "TargetPlatform: -1 is out of range 0..12"},
      {"<FileNamePolicy>99999999999</FileNamePolicy>",
       "'99999999999' is not a valid integer value"},
  };
  // An empty boolean element is an error, although an absent one is not. An integer that parses
  // but names no enum value gets a range message, while 99999999999, too large for 32 bits, is
  // reported as no integer at all. The title comes before the bad element, so it has already been
  // stored when the load stops.
  for (const Case &c : cases) {
    TempDir dir;
    TDocumentationProject p;
    try {
      p.LoadFromFile(
          dir.Write("A.qsproj", ProjectXml("1.1", "<Title>Kept</Title>" + std::string(c.element))));
      ADD_FAILURE() << "no error for " << c.element;
    } catch (const corvane::EConvertError &e) {
      EXPECT_EQ(e.Message(), c.message);
    }
    EXPECT_EQ(p.Title, "Kept");
  }
  TempDir dir;
  TDocumentationProject p;
  // Booleans may be words in any case or integers, and -1 counts as true just as 1 does.
  p.LoadFromFile(
      dir.Write("B.qsproj", ProjectXml("1.1", "<ShowPrivateMembers>TRUE</ShowPrivateMembers>"
                                              "<ShowProtectedMembers>0</ShowProtectedMembers>"
                                              "<GlobalSearchPaths>-1</GlobalSearchPaths>")));
  EXPECT_TRUE(p.ShowPrivateMembers);
  EXPECT_FALSE(p.ShowProtectedMembers);
  EXPECT_TRUE(p.GlobalSearchPaths);
}

TEST(DocumentationProjectTest, MissingMalformedAndDocumentTypeFilesAreRefused) {
  TempDir dir;
  // The end tag is misspelled on purpose, so the document is not well formed.
  dir.Write("Bad.qsproj", ProjectXml("1.1", "<Title>x</Titel>"));
  // This document is well formed but declares an external entity. The load must fail instead of
  // putting the content of that file into the title.
  dir.Write("Entity.qsproj", "<!DOCTYPE Project [<!ENTITY t SYSTEM \"file:///etc/hostname\">]>"
                             "<Project Version=\"1.1\"><Title>&t;</Title></Project>");
  for (const char *name : {"Missing.qsproj", "Bad.qsproj", "Entity.qsproj"}) {
    TDocumentationProject p;
    // A missing file raises the same exception type as a malformed one, so callers have one error
    // to handle for both.
    EXPECT_THROW(p.LoadFromFile(dir / name), corvane::xml::EMSXmlParseError) << name;
    EXPECT_EQ(p.Title, "") << name;
  }
}

TEST(DocumentationProjectTest, UrlsCompanionIsReadWithTheProject) {
  TempDir dir;
  // The companion has the project's base name and lies in the same folder. Of its six lines one
  // has no "=" and is skipped, and two share a name apart from case, which leaves four entries.
  dir.Write(
      "Api.urls",
      "\xEF\xBB\xBFHome=https://acme.example/?a=b\r\nno pair here\r\nhome=https://x.example/\r\n"
      "Caf\xC3\xA9=c\r\n=empty name\r\nTrailing=\n");
  TDocumentationProject p;
  p.LoadFromFile(dir.Write("Api.qsproj", ProjectXml("1.1", "")));
  EXPECT_EQ(p.Urls.Get("HOME"), "https://x.example/"); // split at the first "=", last one wins
  EXPECT_EQ(p.Urls.Get("café"), "c");
  EXPECT_EQ(p.Urls.Get(""), "empty name");
  EXPECT_EQ(p.Urls.Get("trailing"), "");
  EXPECT_EQ(p.Urls.Get("no pair here"), std::nullopt);
  EXPECT_EQ(p.Urls.Count(), 4u);

  // UTF-16 with its mark, and text in the ANSI code page.
  TDocumentationProject q;
  // The length is given because the text holds zero bytes, at which a plain C string would end:
  // two bytes of mark and five characters of two bytes make 12. The literal is split after \xFE
  // because the "A" that follows would be read as another hex digit.
  q.LoadUrls(dir.Write("Wide.urls", std::string("\xFF\xFE"
                                                "A\0=\0x\0\r\0\n\0",
                                                12)));
  // Split for the same reason, as "e" is a hex digit too. The byte DF has to come out as "ß".
  q.LoadUrls(dir.Write("Ansi.urls", "Stra\xDF"
                                    "e=s\n"));
  // Both names are present, so a second LoadUrls adds to the entries of the first.
  EXPECT_EQ(q.Urls.Get("a"), "x");
  EXPECT_EQ(q.Urls.Get("Straße"), "s");
  // A missing companion is no error and leaves the entries already loaded in place.
  q.LoadUrls(dir / "Missing.urls");
  EXPECT_EQ(q.Urls.Count(), 2u);
}

TEST(DocumentationProjectTest, ExpandFooterReplacesEachPlaceholderWithoutCase) {
  TDocumentationProject p;
  p.Title = "Geo";
  p.Author = "Ann";
  p.Email = "ann@acme.example";
  p.Summary = "S";
  p.Copyright = "(c) <b>Acme</b>";
  p.Comment = "C";
  struct Case {
    const char *text;
    const char *expected;
  } cases[] = {
      {"by <%AUTHOR%>", "by Ann"},
      {"<%Title%>/<%title%>/<%email%>", "Geo/Geo/ann@acme.example"},
      {"<%Summary%><%Copyright%><%COMMENT%>", "S(c) <b>Acme</b>C"},
      {"<%TopicTitle%> <%Author>", "<%TopicTitle%> <%Author>"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(p.ExpandFooter(c.text), c.expected) << c.text;
  p.Title = "<%Author%>"; // replaced in order: a title holding a later placeholder shows it filled
  EXPECT_EQ(p.ExpandFooter("<%Title%>"), "Ann");
}

TEST(DocumentationProjectTest, DefinesAreJoinedWithQuotesAndSplitBack) {
  struct Case {
    std::vector<std::string> defines;
    const char *text;
  } cases[] = {
      {{}, ""},
      {{"DEBUG", "ACME"}, "DEBUG,ACME"},
      {{"A,B", "with space", "say \"hi\"", ""}, "\"A,B\",\"with space\",\"say \"\"hi\"\"\",\"\""},
  };
  // A define is quoted when it is empty or holds a comma, a space or a quote, and inner quotes are
  // doubled. Without quotes around the empty one, the list would end in a bare comma.
  for (const Case &c : cases) {
    EXPECT_EQ(JoinDefines(c.defines), c.text);
    EXPECT_EQ(SplitDefines(c.text), c.defines) << c.text;
  }
  // Outside quotes, spaces separate defines just as commas do, and blanks around a comma add
  // nothing. Two commas in a row, or one at the end, do produce an empty define.
  EXPECT_EQ(SplitDefines(" A B,C ,, D,"), (std::vector<std::string>{"A", "B", "C", "", "D", ""}));
}

TEST(DocumentationProjectTest, SavedDefaultProjectMatchesTheGolden) {
  TempDir dir;
  TDocumentationProject p;
  // Neither folder exists yet, so this also shows that saving creates them.
  p.SaveToFile(dir / "new/folder/Default.qsproj");
  // Compares the files byte for byte. The fixture path is relative, so the test depends on the
  // directory it is run from.
  EXPECT_EQ(ReadAll(dir / "new/folder/Default.qsproj"), ReadAll("tests/fixtures/Default.qsproj"));
}

// Every field a project holds, compared as `quillstone` reads the saved file (it keeps
// CR LF inside values and trims their ends).
void ExpectReadAsSaved(const TDocumentationProject &p, const manifest::DocProject &d) {
  auto lf = [](std::string text) { // the file carries every line break as CR LF
    std::string out;
    // Only a bare LF gains a CR: "a\nb" becomes "a\r\nb", while an existing CR LF is copied
    // unchanged and not doubled.
    for (size_t i = 0; i < text.size(); ++i)
      if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
        out += "\r\n";
      else
        out += text[i];
    return out;
  };
  EXPECT_EQ(d.manifest_version, "1.1");
  EXPECT_EQ(d.title, lf(p.Title));
  EXPECT_EQ(d.summary, lf(p.Summary));
  EXPECT_EQ(d.author, lf(p.Author));
  EXPECT_EQ(d.email, lf(p.Email));
  EXPECT_EQ(d.copyright, lf(p.Copyright));
  EXPECT_EQ(d.comment, lf(p.Comment));
  EXPECT_EQ(d.language, p.Language);
  EXPECT_EQ(d.charset, p.Charset);
  EXPECT_EQ(d.header_html, lf(p.HeaderHtml));
  EXPECT_EQ(d.footer_html, lf(p.FooterHtml));
  // The file holds the defines as one joined text, so it is split again before comparing.
  EXPECT_EQ(SplitDefines(d.custom_defines), p.CustomDefines);
  EXPECT_EQ(d.global_search_paths, p.GlobalSearchPaths);
  EXPECT_EQ(d.show_implementation_section, p.ShowImplementationSection);
  EXPECT_EQ(d.show_private_members, p.ShowPrivateMembers);
  EXPECT_EQ(d.show_protected_members, p.ShowProtectedMembers);
  EXPECT_EQ(d.show_inherited_members, p.ShowInheritedMembers);
  EXPECT_EQ(d.show_property_accessors, p.ShowPropertyAccessors);
  EXPECT_EQ(d.file_name_policy, p.FileNamePolicy);
  EXPECT_EQ(d.compiler_version, p.CompilerVersion);
  EXPECT_EQ(d.target_platform, p.TargetPlatform);
  EXPECT_EQ(d.sources.source, p.Sources);
  // An assertion and not an expectation, because the lines below index these four entries. It
  // leaves only this helper; the calling test goes on.
  ASSERT_EQ(d.outputs.output.size(), 4u);
  // The outputs are saved in a fixed order: HTML, CHM, MSHelp2, HelpAndManual. If that order
  // changed, std::get would throw on the wrong alternative.
  EXPECT_EQ(std::get<manifest::HtmlOutput>(d.outputs.output[0]),
            (manifest::HtmlOutput{p.Outputs.HTML.Active, p.Outputs.HTML.OutputDirectory}));
  EXPECT_EQ(std::get<manifest::ChmOutput>(d.outputs.output[1]),
            (manifest::ChmOutput{p.Outputs.CHM.Active, p.Outputs.CHM.OutputFileName}));
  EXPECT_EQ(std::get<manifest::MsHelp2Output>(d.outputs.output[2]),
            (manifest::MsHelp2Output{p.Outputs.MSHelp2.Active, p.Outputs.MSHelp2.OutputFileName,
                                     p.Outputs.MSHelp2.Namespace, p.Outputs.MSHelp2.TitleID}));
  EXPECT_EQ(std::get<manifest::HelpAndManualOutput>(d.outputs.output[3]),
            (manifest::HelpAndManualOutput{p.Outputs.HelpAndManual.Active,
                                           p.Outputs.HelpAndManual.OutputFileName}));
}

TEST(DocumentationProjectTest, SavedProjectsReadBackWithTheirValues) {
  // `quillstone` refuses a project without sources, so each of these has one.
  std::vector<TDocumentationProject> projects(4);
  projects[0].Sources = {"App.dpr"};
  projects[1].InitNew("/w/My-Lib 2.qsproj");
  projects[1].Sources = {"..\\Src\\My-Lib 2.dpk"};
  TDocumentationProject &full = projects[2];
  // The values of this project are picked to strain the escaping: markup characters, both kinds of
  // quotes, a bare LF next to CR LF, a blank line, a tab and a non-ASCII sign.
  full.Title = "Acme & <Geo>";
  full.Summary = "One \"line\"\nand 'two'";
  full.Author = "Ann";
  full.Email = "ann@acme.example";
  full.Copyright = "\xC2\xA9 2025";
  full.Comment = "First line\r\nsecond line\r\n\r\n\tthird";
  full.Language = "1033";
  full.Charset = "65001";
  full.HeaderHtml = "<div class=\"h\"><%TopicTitle%></div>";
  // The sequence "]]>" may not appear unescaped in XML text, and "&copy;" must come back as typed
  // instead of turning into the sign.
  full.FooterHtml = "<p>&copy; <a href=\"mailto:<%Email%>\">]]> <%Author%></a></p>";
  // Each of the last three needs quoting in the joined text: one for its comma, one for its space,
  // one for its quote.
  full.CustomDefines = {"DEBUG", "NAME=a,b", "two words", "q\"uote"};
  // Each flag gets the opposite of its default, so a flag that was not written or not read would
  // show up.
  full.GlobalSearchPaths = full.ShowImplementationSection = full.ShowPrivateMembers = true;
  full.ShowProtectedMembers = full.ShowInheritedMembers = full.ShowPropertyAccessors = false;
  full.FileNamePolicy = TFileNamePolicy::UniqueId;
  full.CompilerVersion = TCompilerVersion::DelphiXE7;
  full.TargetPlatform = TTargetPlatform::Win64x;
  full.Sources = {"..\\Src\\App.dpr", "C:\\Abs\\Lib.dpk", ".\\Local.dpr"};
  full.Outputs.HTML = {false, "out\\html"};
  full.Outputs.CHM = {false, ""};
  full.Outputs.MSHelp2 = {true, "m\\x.HxS", "Ns", ""};
  full.Outputs.HelpAndManual = {true, "h\\x.hmxp"};
  // The other extreme: empty texts, no active outputs and the lowest compiler version.
  TDocumentationProject &blank = projects[3];
  blank.HeaderHtml = blank.FooterHtml = "";
  blank.Outputs = {};
  blank.Outputs.HelpAndManual.OutputFileName = "hm.hmxp"; // an empty one is read as the default
  blank.CompilerVersion = TCompilerVersion::Delphi1;
  blank.Sources = {"\\\\srv\\share\\x.dpr"};

  for (size_t i = 0; i < projects.size(); ++i) {
    SCOPED_TRACE(i);
    const TDocumentationProject &p = projects[i];
    TempDir dir;
    p.SaveToFile(dir / "P.qsproj");
    std::string bytes = ReadAll(dir / "P.qsproj");
    ASSERT_TRUE(bytes.starts_with(kBom));
    // The file has just been shown to start with the byte order mark, so a line feed cannot be at
    // index 0 and at - 1 stays in range.
    for (size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1))
      ASSERT_EQ(bytes[at - 1], '\r') << "a line without CR at byte " << at;
    kestrine::Result<manifest::DocProject> read = manifest::parse_doc_project(bytes);
    ASSERT_TRUE(read.has_value()) << read.error().display() << "\n" << bytes;
    ExpectReadAsSaved(p, *read);

    TDocumentationProject again; // and the wizard reads it back as it was
    again.LoadFromFile(dir / "P.qsproj");
    // Comparing the saved texts covers every written value at once, without listing the fields
    // again.
    EXPECT_EQ(again.SaveText(), p.SaveText());
  }
}

TEST(DocumentationProjectTest, TheSampleProjectLoadsAndSavesAsVersionOneOne) {
  TempDir dir;
  // Works on a copy, since Save below overwrites the file that was loaded.
  fs::copy_file(QS_SAMPLE_DIR "/Sample.qsproj", dir / "Sample.qsproj");
  kestrine::Result<manifest::DocProject> before =
      manifest::parse_doc_project(ReadAll(dir / "Sample.qsproj"));
  ASSERT_TRUE(before.has_value()) << before.error().display();
  TDocumentationProject p;
  p.LoadFromFile(dir / "Sample.qsproj");
  EXPECT_EQ(p.Language, "en-US");
  // The upgrade from "1.0" rewrites title placeholders; <%Summary%> has to pass through untouched.
  EXPECT_EQ(p.HeaderHtml, "<div class=\"acme-header\"><b>Acme Geometry</b> - <%Summary%></div>");
  EXPECT_EQ(p.CustomDefines, std::vector<std::string>{"ACME_DOCS"});
  // Save takes no path and writes back to the file that LoadFromFile recorded.
  p.Save();
  kestrine::Result<manifest::DocProject> after =
      manifest::parse_doc_project(ReadAll(dir / "Sample.qsproj"));
  ASSERT_TRUE(after.has_value()) << after.error().display();
  EXPECT_EQ(before->manifest_version, "1.0");
  EXPECT_EQ(after->manifest_version, "1.1");
  // The expectation starts from the project as read before saving, so any change beyond the
  // version and the two added outputs fails the comparison.
  manifest::DocProject expected = *before;
  expected.manifest_version = "1.1";
  // The two outputs the sample leaves out are written now, with the defaults.
  expected.outputs.output.push_back(
      manifest::MsHelp2Output{false, "Doc\\MSHelp2\\Example.HxS", "", "library"});
  // Named after the loaded file, whereas the MSHelp2 default above keeps "Example".
  expected.outputs.output.push_back(manifest::HelpAndManualOutput{false, "Doc\\HM\\Sample.hmxp"});
  EXPECT_EQ(*after, expected) << manifest::describe(*after);
}

TEST(DocumentationProjectTest, SavingReplacesTheFileWholeAndKeepsItOnFailure) {
  TempDir dir;
  std::string path = dir.Write("Api.qsproj", "old project text");
  // The open descriptor stays bound to the old file even after another one is renamed over its
  // path. Had saving rewritten the file in place, the read below would show the new text.
  int reader = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  TDocumentationProject p;
  p.Title = "New";
  p.SaveToFile(path);
  char buffer[64] = {};
  ssize_t n = ::pread(reader, buffer, sizeof buffer, 0);
  ::close(reader);
  // The old file was never truncated: a reader that had it open still reads it whole.
  EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0), "old project text");
  EXPECT_NE(ReadAll(path).find("<Title>New</Title>"), std::string::npos);

  // A folder where the file should be, and a file where a folder should be.
  fs::create_directories(dir / "Busy.qsproj/inside");
  EXPECT_THROW(p.SaveToFile(dir / "Busy.qsproj"), corvane::EInOutError);
  EXPECT_TRUE(fs::is_directory(dir / "Busy.qsproj/inside"));
  // Api.qsproj is a regular file, so creating it as a folder fails before anything is written.
  EXPECT_THROW(p.SaveToFile(dir / "Api.qsproj/Sub.qsproj"), corvane::EInOutError);
  EXPECT_NE(ReadAll(path).find("<Title>New</Title>"), std::string::npos);
  size_t entries = 0;
  // Temporary files are made beside their target, so looking through this one folder is enough.
  // The comparison adds 1 for each leftover.
  for (const auto &entry : fs::directory_iterator(dir.path))
    entries += entry.path().extension() == ".tmp";
  EXPECT_EQ(entries, 0u) << "a temporary file was left behind";
}

TEST(DocumentationProjectTest, ValuesNoXmlFileCanHoldAreRefusedBeforeWriting) {
  struct Case {
    // A plain function pointer is enough, as the lambdas below capture nothing.
    void (*set)(TDocumentationProject &);
    const char *message;
  } cases[] = {
      {[](TDocumentationProject &p) { p.Title = "A\x01"; },
       "Title holds the control character U+0001, which a project file cannot hold"},
      {[](TDocumentationProject &p) {
         p.Sources = {"ok.dpr", "x\x1B.dpr"};
       },
       "Source holds the control character U+001B, which a project file cannot hold"},
      {[](TDocumentationProject &p) { p.Comment = "caf\xE9"; }, "Comment is not valid UTF-8 text"},
  };
  // The messages name the XML element, hence "Source" for an entry of Sources. In the last case
  // the byte E9 starts a longer UTF-8 sequence that never continues.
  for (const Case &c : cases) {
    TempDir dir;
    std::string path = dir.Write("Api.qsproj", "the user's file");
    TDocumentationProject p;
    c.set(p);
    try {
      p.SaveToFile(path);
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const corvane::EArgumentException &e) {
      EXPECT_EQ(e.Message(), c.message);
    }
    // The check comes before any writing, so the existing file must be intact.
    EXPECT_EQ(ReadAll(path), "the user's file");
  }
}

TEST(DocumentationProjectTest, SourcesAreAddedOnceRelativeToTheProject) {
  TempDir dir;
  dir.Write("Src/App.dpr", "program App; begin end.");
  dir.Write("Src/App.dproj",
            "<Project xmlns=\"http://schemas.microsoft.com/developer/msbuild/2003\">"
            "<PropertyGroup><MainSource>App.dpr</MainSource></PropertyGroup></Project>");
  dir.Write("Src/NoMain.dproj",
            "<Project xmlns=\"http://schemas.microsoft.com/developer/msbuild/2003\">"
            "<PropertyGroup/></Project>");
  TDocumentationProject p;
  // Sources are stored relative to the folder of this file, so it has to be set before anything is
  // added. The project itself is not on disk.
  p.FileName = dir / "Docs/Api.qsproj";
  // Of five paths two are stored. App.dproj resolves to App.dpr, SRC/app.DPR is the same source in
  // another case, NoMain.dproj names no main source, and a .pas file is neither program nor
  // package. Local.dpk is accepted although no such file exists.
  p.AddSources({dir / "Src/App.dproj", dir / "SRC/app.DPR", dir / "Src/NoMain.dproj",
                dir / "Src/Unit1.pas", dir / "Docs/Local.dpk"});
  EXPECT_EQ(p.Sources, (std::vector<std::string>{"..\\Src\\App.dpr", ".\\Local.dpk"}));
  EXPECT_TRUE(p.HasSource(dir / "src/APP.dpr"));
  // The "." and ".." parts are resolved before comparing, so another route to the same file counts
  // as the same source.
  EXPECT_TRUE(p.HasSource(dir / "Docs/../Src/./App.dpr"));
  EXPECT_FALSE(p.HasSource(dir / "Src/App.dpk"));
  // A drive path has no relative form from this project's folder and is kept absolute. The second
  // call repeats it in another case and adds nothing.
  p.AddSource("C:\\Other\\X.dpr");
  p.AddSource("c:\\other\\x.dpr");
  EXPECT_EQ(p.Sources.back(), "C:\\Other\\X.dpr");
  EXPECT_EQ(p.Sources.size(), 3u);
}

TEST(DocumentationProjectTest, TheSampleGroupImportedIntoANewProjectChecksAsTheSample) {
  TempDir dir;
  // The last line the program writes to its error stream, where its summary goes.
  auto check = [&](const std::string &manifest_path) {
    std::string log = dir / "check.log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Errors go to a file instead of a pipe, so the child cannot block on a full pipe while the
    // test waits for it.
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string program = QS_QUILLSTONE;
    std::vector<std::string> args = {program, "check", "--manifest-path", manifest_path};
    std::vector<char *> argv;
    // The pointers refer to the strings in args, which therefore has to be complete and stay alive
    // until the spawn.
    for (std::string &arg : args)
      argv.push_back(arg.data());
    // posix_spawn finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    pid_t pid = 0;
    int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0);
    int status = 0;
    // Waiting comes before reading the log, so that the program has written its summary by then.
    if (spawned == 0)
      ::waitpid(pid, &status, 0);
    std::string text = ReadAll(log), last;
    for (size_t start = 0; start < text.size();) {
      // Without a further line feed find returns npos, and the minimum turns that into the end of
      // the text. Empty lines are passed over, so the result is the last line with content, or ""
      // for an empty log.
      size_t end = std::min(text.find('\n', start), text.size());
      if (end > start)
        last = text.substr(start, end - start);
      start = end + 1;
    }
    return last;
  };
  TDocumentationProject p;
  std::string path = dir / "docs/Imported.qsproj";
  p.InitNew(path);
  // InitNew leaves FileName empty, yet both AddSources and Save depend on it: one for the base
  // folder, the other for the target.
  p.FileName = path;
  // One group file goes in and two sources come out, through the group, its projects and their
  // main sources.
  p.AddSources({QS_SAMPLE_DIR "/Sample.groupproj"});
  ASSERT_EQ(p.Sources.size(), 2u);
  // The project lies in a temporary folder outside the sample, so the stored path has to climb
  // before it descends.
  EXPECT_TRUE(p.Sources[0].starts_with("..\\")) << p.Sources[0];
  EXPECT_TRUE(p.Sources[0].ends_with("\\examples\\sample\\AcmeCore.dpk")) << p.Sources[0];
  p.Save();
  std::string own = check(QS_SAMPLE_DIR "/Sample.qsproj");
  // The fixed text proves that the program ran. Without it, two failed runs would give two empty
  // lines that compare equal.
  EXPECT_EQ(own, "Error: 4 errors found.");
  EXPECT_EQ(check(path), own);
}

} // namespace
} // namespace docgen::models
