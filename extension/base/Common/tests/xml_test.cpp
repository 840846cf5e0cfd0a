// XML escaping, loading local documents safely and XPath over them.
#include "corvane/xml.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace corvane::xml {
namespace {

namespace fs = std::filesystem;

// Ties the folder to a scope, so it is removed however the test ends its block. The name depends
// on the process id alone: two objects alive at once would share one folder, and the first to go
// would delete it for both.
struct TempDir {
  fs::path path = fs::temp_directory_path() / ("corvane-xml-" + std::to_string(::getpid()));
  TempDir() { fs::create_directories(path); }
  ~TempDir() { fs::remove_all(path); }
  std::string Write(const std::string &name, const std::string &text) const {
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is handed to a loader.
    std::ofstream(path / name, std::ios::binary) << text;
    return (path / name).string();
  }
};

// The reason of the parse error that loading `path` raises.
std::string ParseErrorOf(const std::string &path) {
  // Only the parse error is caught; an exception of another type leaves the function and fails the
  // test.
  try {
    LoadXmlDocument(path);
  } catch (const EMSXmlParseError &e) {
    return e.Message();
  }
  // Records the failure and carries on, since the fatal assertions cannot be used in a function
  // that returns a value. The caller then gets an empty reason.
  ADD_FAILURE() << "no parse error for " << path;
  return {};
}

TEST(Xml, XmlEscape) {
  // Covers the five characters that have predefined XML entities; letters outside ASCII must pass
  // through unchanged.
  struct {
    const char *text;
    const char *expected;
  } cases[] = {
      {"a < b & \"c\"", "a &lt; b &amp; &quot;c&quot;"},
      {"&lt;", "&amp;lt;"}, // an entity is escaped again
      {"it's > that", "it&apos;s &gt; that"},
      {"Größe", "Größe"},
      {"", ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(XmlEscape(c.text), c.expected) << c.text;
}

TEST(Xml, XPathWithTheMSBuildPrefix) {
  // The path is relative, so the tests must run from the folder that holds tests/fixtures.
  auto doc = LoadXmlDocument("tests/fixtures/Group.groupproj");
  const char *includes = "//m:Project/m:ItemGroup/m:Projects/@Include";
  // The prefix means nothing until it is given a namespace.
  EXPECT_THROW(doc->SelectNodeTexts(includes), EMSXmlException);
  doc->AddSelectionNamespace("m", std::string(kMSBuildNamespace));
  EXPECT_EQ(doc->SelectNodeTexts(includes),
            (std::vector<std::string>{"A\\A.dproj", "B\\B.cbproj", "..\\C\\C.dproj"}));
  EXPECT_EQ(doc->SelectSingleNodeText("//m:Project/m:PropertyGroup/m:ProjectGuid"),
            "{6A3B0F5C-0D7E-4E59-9E8B-3D3F0A1B2C4D}");
  // A path that matches no node gives nullopt, not an empty string.
  EXPECT_EQ(doc->SelectSingleNodeText("//m:Project/m:PropertyGroup/m:MainSource"), std::nullopt);
  // Without the prefix the names are in no namespace and match nothing.
  EXPECT_TRUE(doc->SelectNodeTexts("//Project/ItemGroup/Projects/@Include").empty());
  // An expression that cannot be parsed throws, whereas a valid one without matches gives an empty
  // list, even on a document that was never loaded.
  EXPECT_THROW(doc->SelectNodeTexts("//m:Project[@"), EMSXmlException);
  EXPECT_TRUE(CreateXmlDocument()->SelectNodeTexts("//x").empty());
}

TEST(Xml, TheDeclaredEncodingIsHonoured) {
  TempDir dir;
  // F6 and DF are "ö" and "ß" as single ISO-8859-1 bytes. The literal breaks before the "e", which
  // would otherwise be read as a further digit of \xDF.
  std::string latin1 =
      dir.Write("latin1.xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><t>Gr\xF6\xDF"
                              "e</t>");
  EXPECT_EQ(LoadXmlDocument(latin1)->SelectSingleNodeText("/t"), "Größe");
  // FF FE is the little-endian UTF-16 mark, and with no XML declaration it alone tells the
  // encoding. A zero byte after each character makes its code unit: F6 becomes F6 00, which is
  // U+00F6. This works because Latin-1 bytes equal their code points.
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string("<t>Gr\xF6\xDF"
                            "e</t>")) {
    utf16 += c;
    utf16 += '\0';
  }
  EXPECT_EQ(LoadXmlDocument(dir.Write("utf16.xml", utf16))->SelectSingleNodeText("/t"), "Größe");
  std::string bom = dir.Write("bom.xml", "\xEF\xBB\xBF<t>Größe</t>");
  EXPECT_EQ(LoadXmlDocument(bom)->SelectSingleNodeText("/t"), "Größe");
}

TEST(Xml, MalformedOrMissingGivesTheReason) {
  std::string reason = ParseErrorOf("tests/fixtures/Mismatched.xml");
  // The reason starts with the line number, followed by the parser's own text.
  EXPECT_EQ(reason, "line 3: Opening and ending tag mismatch: tip line 3 and note");
  EXPECT_NE(ParseErrorOf("tests/fixtures/NoSuchFile.xml").find("No such file or directory"),
            std::string::npos);
  // Loading is from local files only: an address is a file name that does not exist.
  EXPECT_NE(ParseErrorOf("http://127.0.0.1:9/Configurations.xml").find("Cannot read"),
            std::string::npos);
  TempDir dir;
  EXPECT_EQ(ParseErrorOf(dir.Write("empty.xml", "")), "line 1: Document is empty");
  // A failed load leaves the document empty, not half-replaced.
  auto doc = LoadXmlDocument("tests/fixtures/Group.groupproj");
  EXPECT_THROW(doc->Load("tests/fixtures/Mismatched.xml"), EMSXmlException);
  // The path matches every element, so an empty result shows that nothing of the group project
  // loaded before remains.
  EXPECT_TRUE(doc->SelectNodeTexts("//*").empty());
}

TEST(Xml, EntitiesAndDtdsAreNeverRead) {
  TempDir dir;
  std::string secret = dir.Write("secret.txt", "TOP-SECRET");
  std::string dtd = dir.Write("secret.dtd", "<!ENTITY leak \"TOP-SECRET\">");
  // The ways to outside content: an entity naming a file, a parameter entity pulling in a DTD that
  // declares "leak", the same DTD as the external subset, and an entity with a network address.
  // Each must end in a parse error.
  const std::string cases[] = {
      "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + secret + "\">]><r>&x;</r>",
      "<!DOCTYPE r [<!ENTITY % p SYSTEM \"file://" + dtd + "\"> %p;]><r>&leak;</r>",
      "<!DOCTYPE r SYSTEM \"file://" + dtd + "\"><r>&leak;</r>",
      "<!DOCTYPE r [<!ENTITY x SYSTEM \"http://127.0.0.1:9/x\">]><r>&x;</r>",
  };
  for (const std::string &text : cases) {
    std::string reason = ParseErrorOf(dir.Write("doc.xml", text));
    // The message itself must not quote the file's content either.
    EXPECT_EQ(reason.find("TOP-SECRET"), std::string::npos) << text;
    EXPECT_FALSE(reason.empty()) << text;
  }
}

} // namespace
} // namespace corvane::xml
