// What inputs and stylesheets cannot reach: external entities, files other than the
// shipped configuration, written files, the network.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "quillstone/xslt/transform_engine.h"
#include "test_stylesheets.h"

namespace {

using namespace quillstone::transform;
namespace fs = std::filesystem;
using xslt_test::engine_over;
using xslt_test::stylesheet;

// A folder of its own under the system's temporary folder, removed afterwards.
struct TempDir {
  // The constructor creates this folder and the destructor deletes it with everything inside, so
  // keep nothing here that must outlive the object.
  fs::path path;
  TempDir() {
    // The process id and the name of the running test keep parallel runs and neighbouring tests
    // out of each other's folder. The name comes from the current test, so a TempDir has to be
    // created inside one.
    path = fs::temp_directory_path() /
           ("qs-xslt-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was killed may have left a folder with the same name, and its files would spoil
    // the checks that something does not exist.
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
  std::string write(const std::string &name, const std::string &text) const {
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // path is returned.
    std::ofstream(path / name) << text;
    return (path / name).string();
  }
};

// Transforms with default options on a new processor, so no call sees parameters from an earlier
// one. A failed transform comes back as the error, for the caller to judge.
kestrine::Result<std::string> run(const std::shared_ptr<TransformEngine> &engine,
                                  std::string_view xml) {
  auto processor = engine->html_processor();
  EXPECT_TRUE(processor);
  EXPECT_TRUE(processor->set_parameters({}));
  std::string out;
  if (auto done = processor->transform(xml, out); !done)
    return std::unexpected(done.error());
  return out;
}

// Gives an empty text for a success or for an error without a cause, so a search in it simply
// finds nothing.
std::string cause_of(const kestrine::Result<std::string> &r) {
  return !r && r.error().cause() ? r.error().cause()->display() : "";
}

TEST(StylesheetGuard, ExternalEntityIsNotExpanded) {
  TempDir dir;
  std::string secret = dir.write("secret.txt", "top-secret");
  auto engine = engine_over(stylesheet(R"X([<xsl:value-of select="/a"/>])X"));
  ASSERT_TRUE(engine);
  for (const std::string &uri : {secret, "file://" + secret}) {
    std::string xml = "<!DOCTYPE a [<!ENTITY s SYSTEM \"" + uri + "\">]><a>x&s;y</a>";
    auto out = run(engine, xml);
    // Both outcomes pass here, a refusal or a page without the entity's text; only the file's
    // content in the output is a failure.
    if (out) {
      EXPECT_EQ(out->find("top-secret"), std::string::npos) << *out;
    }
  }
  // Nor is an external DTD read, nor its entities defined.
  std::string dtd = dir.write("a.dtd", "<!ENTITY s \"from-dtd\">");
  // The entity is declared only in the DTD file, so its text could reach the page only if that
  // file were read.
  auto out = run(engine, "<!DOCTYPE a SYSTEM \"" + dtd + "\"><a>x&s;y</a>");
  if (out) {
    EXPECT_EQ(out->find("from-dtd"), std::string::npos) << *out;
  }
}

TEST(StylesheetGuard, DocumentReadsOnlyTheShippedConfiguration) {
  TempDir dir;
  std::string other = dir.write("other.xml", "<labels><label>on-disk</label></labels>");
  // The configuration path is served from the program, not from the disk.
  dir.write("Configurations.xml",
            "<configuration><labels><label id=\"x\">on-disk</label></labels></configuration>");
  // The base folder is the temporary one, so $configurationXml names the decoy written above.
  // Getting "from-config" shows that the text given to the engine was used instead of the file.
  auto config = engine_over(
      stylesheet(R"X(<xsl:value-of select="document($configurationXml)//label[@id='x']"/>)X"),
      dir.path.string());
  ASSERT_TRUE(config);
  auto out = run(config, "<a/>");
  ASSERT_TRUE(out) << out.error().display_chain();
  EXPECT_EQ(*out, "from-config");

  struct Case {
    std::string uri;
    std::string cause;
  };
  const Case cases[] = {
      {other, "Reading '" + other + "' is not allowed"},
      {"file://" + other, "Reading '" + other + "' is not allowed"},
      {"http://127.0.0.1:9/x.xml", "Network access to 'http://127.0.0.1:9/x.xml' is not allowed"},
      {"https://example.com/x.xml", "Network access to 'https://example.com/x.xml' is not allowed"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.uri);
    auto engine = engine_over(stylesheet("<xsl:value-of select=\"document('" + c.uri + "')\"/>"),
                              dir.path.string());
    ASSERT_TRUE(engine);
    auto refused = run(engine, "<a/>");
    ASSERT_FALSE(refused) << *refused;
    // The outer message is the same for every refusal; the reason is one level down, in the cause.
    EXPECT_EQ(refused.error().display(), "Failed to transform data");
    EXPECT_NE(cause_of(refused).find(c.cause), std::string::npos) << cause_of(refused);
  }
}

TEST(StylesheetGuard, NoFileIsWritten) {
  TempDir dir;
  // The folder "sub" does not exist, so the checks below also notice a writer that creates the
  // folder but not the file.
  const fs::path target = dir.path / "sub" / "out.txt";
  const std::string writers[] = {
      // EXSLT's document element.
      stylesheet("<exsl:document href=\"" + target.string() +
                     "\" method=\"text\">x</exsl:document>",
                 "xmlns:exsl=\"http://exslt.org/common\" extension-element-prefixes=\"exsl\""),
      // XSLT 1.1's.
      R"X(<xsl:stylesheet version="1.1" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"><xsl:template match="/">)X"
      "<xsl:document href=\"" +
          target.string() +
          "\" method=\"text\">x</xsl:document>"
          "</xsl:template></xsl:stylesheet>",
  };
  for (const std::string &text : writers) {
    auto engine = engine_over(text);
    ASSERT_TRUE(engine);
    auto out = run(engine, "<a/>");
    EXPECT_FALSE(out);
    EXPECT_NE(cause_of(out).find("is not allowed"), std::string::npos) << cause_of(out);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_FALSE(fs::exists(target.parent_path()));
  }
}

TEST(StylesheetGuard, NoStylesheetIsImported) {
  TempDir dir;
  // The imported file exists and is a valid stylesheet, so a missing or broken file cannot be why
  // the engine is refused.
  std::string imported = dir.write("imported.xslt", std::string(xslt_test::kXmlIdentity));
  auto engine = TransformEngine::from_texts(
      dir.path.string(),
      R"X(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"><xsl:import href=")X" +
          imported + R"X("/></xsl:stylesheet>)X",
      xslt_test::kXmlIdentity, "");
  EXPECT_FALSE(engine);
}

} // namespace
