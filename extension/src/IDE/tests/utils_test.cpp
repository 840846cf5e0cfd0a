// The extension's shared helpers: escaping, the documentation-ID prefix, the editor's
// right margin, starting the wizard and binding actions.
#include <gtest/gtest.h>

#include "fennick/disposing.h"
#include "fennick/testing/fake_ide.h"
#include "quillstone/utils.h"

namespace quillstone::utils {
namespace {

// Order matters: were the ampersand replaced last, "a < b" would first become "a &lt; b" and then
// "a &amp;lt; b". Text that is already escaped is escaped again, as the "&lt;" row shows.
TEST(EscapeXml, EscapesTheFiveCharactersAmpersandFirst) {
  struct Case {
    const char *in;
    const char *out;
  } cases[] = {
      {"plain text", "plain text"},
      {"", ""},
      {"a < b", "a &lt; b"},
      {"&lt;", "&amp;lt;"},
      {"<tag attr=\"v\">'x'</tag>", "&lt;tag attr=&quot;v&quot;&gt;&apos;x&apos;&lt;/tag&gt;"},
      {"&&", "&amp;&amp;"},
      {"ü & ß", "ü &amp; ß"},
  };
  for (const auto &c : cases) {
    // The explicit view picks the narrow overload; bytes outside the five characters, such as
    // those of ü, pass unchanged.
    EXPECT_EQ(EscapeXml(std::string_view(c.in)), c.out) << c.in;
  }
  EXPECT_EQ(EscapeXml(std::u16string_view(u"&lt; 'é'")), u"&amp;lt; &apos;é&apos;");
  EXPECT_EQ(EscapeXml(std::u16string_view(u"\"<>\"")), u"&quot;&lt;&gt;&quot;");
}

// The letter before the colon is not checked, so ":x" gives "x". A later colon stays, as in the
// Create row, and text without a colon comes back whole.
TEST(StripDocIdPrefix, KeepsWhatFollowsTheFirstColon) {
  struct Case {
    const char *in;
    const char *out;
  } cases[] = {
      {"T:Spring.Collections.TList`1", "Spring.Collections.TList`1"},
      {"M:Spring.TNullable.Create(System.Integer):Spring.TNullable",
       "Spring.TNullable.Create(System.Integer):Spring.TNullable"},
      {"Spring.TNullable", "Spring.TNullable"},
      {":x", "x"},
      {"T:", ""},
      {"", ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(StripDocIdPrefix(c.in), c.out) << c.in;
}

TEST(GetEditorRightMargin, IsZeroWithoutThePascalEditorOptions) {
  EXPECT_EQ(GetEditorRightMargin(), 0); // no IDE
  fennick::testing::FakeIde ide;
  EXPECT_EQ(GetEditorRightMargin(), 80);
  // With both editors present the Pascal entry counts: 120, not 60.
  ide.right_margins = {{"Borland.EditOptions.Pascal", 120}, {"Borland.EditOptions.C", 60}};
  EXPECT_EQ(GetEditorRightMargin(), 120);
  ide.right_margins = {{"Borland.EditOptions.C", 60}};
  EXPECT_EQ(GetEditorRightMargin(), 0);
  ide.offers.editor_services = false;
  EXPECT_EQ(GetEditorRightMargin(), 0);
}

TEST(RunWizard, StartsTheWizardWithAnArgumentVectorInTheExtensionFolder) {
  fennick::testing::FakeIde ide;
  // The third argument holds quotes, spaces, & and $(x). It must arrive as one entry, unchanged,
  // so the arguments cannot go through a shell command line.
  std::vector<std::string> args = {"-import:/home/u/My Projects/App.dproj", "-compiler:27",
                                   "a \"quoted\" & ; $(x)"};
  ASSERT_TRUE(RunWizard("/opt/quillstone/bin", args).has_value());
  ASSERT_EQ(ide.spawned.size(), 1u);
  EXPECT_EQ(ide.spawned[0].program, "/opt/quillstone/bin/QuillstoneWizard");
  EXPECT_EQ(ide.spawned[0].args, args);
  // The working folder is the extension's, not the one the program was found in.
  EXPECT_EQ(ide.spawned[0].cwd, GetExtensionFolder());
  EXPECT_TRUE(GetExtensionFolder().starts_with("/"));
  EXPECT_TRUE(GetExtensionFolder().ends_with("/"));
  ide.offers.dialogs = false; // unrelated services do not matter
  EXPECT_TRUE(RunWizard("/opt/quillstone/bin", {}).has_value());
  EXPECT_TRUE(ide.spawned[1].args.empty());
}

class Target {
public:
  void Run() { ++runs; }
  int runs = 0;
};

TEST(BindAction, BothFormsSetTheHandlerAndAnswerTheEmptyDisposable) {
  fennick::host::Action action;
  Target target;
  // The returned disposable is the shared empty one; the handler stays until a later bind replaces
  // it.
  EXPECT_EQ(BindActionMethod(action, &target, &Target::Run), fennick::disposing::EmptyDisposable());
  EXPECT_TRUE(action.execute());
  EXPECT_EQ(target.runs, 1);
  int procs = 0;
  EXPECT_EQ(BindActionProc(action, [&] { ++procs; }), fennick::disposing::EmptyDisposable());
  action.execute();
  action.enabled = false;
  // A disabled action reports false and skips its handler, so procs stays at 1.
  EXPECT_FALSE(action.execute());
  EXPECT_EQ(procs, 1);
  EXPECT_EQ(target.runs, 1);
}

} // namespace
} // namespace quillstone::utils
