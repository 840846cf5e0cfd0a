// The page commands' tables and rules that need no page: command numbers, note types,
// the display form of a reference, the addresses a link may take, and the desktop's
// Booleans.
#include <gtest/gtest.h>

#include "quillstone/dockable_form.h"
#include "quillstone/documentation_editor_frame.h"
#include "quillstone/page_commands.h"

namespace quillstone::editor::testing {
namespace {

// The command numbers are the contract between the caller and the page: a number that maps to
// another name would run a different edit without any error. The lookup answers an optional, so a
// number without an entry is told apart from one with a name.
TEST(PageCommandTables, CommandNumbersNameThePagesEditingCommands) {
  struct Case {
    int command;
    const char *name;
  } cases[] = {{52, "bold"},
               {56, "italic"},
               {63, "underline"},
               {91, "strikeThrough"},
               {43, "undo"},
               {29, "redo"},
               {2230, "removeFormat"},
               {2185, "insertUnorderedList"},
               {2184, "insertOrderedList"},
               {2168, "insertImage"},
               {67, "find"},
               {16, "cut"},
               {15, "copy"},
               {17, "forwardDelete"},
               {26, "paste"}};
  for (const Case &c : cases)
    EXPECT_EQ(EditingCommandName(c.command).value_or("<none>"), c.name) << c.command;
  // The unknown numbers include 14, which sits right below the 15 of "copy", and values below and
  // far above the table, so a lookup by range or by nearest entry would fail here.
  for (int unknown : {0, 14, 2124, 9999, -1})
    EXPECT_FALSE(EditingCommandName(unknown).has_value()) << unknown;
}

TEST(PageCommandTables, NoteIndexesNameTheNoteTypes) {
  // The position in this array is the note index, so the order matters: "warning" stands at 6, the
  // index that the page host test passes to InsertNote.
  const char *names[] = {"note",    "tip",       "implement", "caller", "inherit", "caution",
                         "warning", "important", "security",  "delphi", "bcb"};
  // The bound 11 has to match the length of the array above; a new note type needs a new name at
  // the end, a new bound here and a new first invalid index below.
  for (int i = 0; i < 11; ++i)
    EXPECT_EQ(NoteTypeName(i).value_or("<none>"), names[i]) << i;
  EXPECT_FALSE(NoteTypeName(-1).has_value());
  EXPECT_FALSE(NoteTypeName(11).has_value());
}

// The part up to the first bar is dropped and braces become angle brackets. "A|B|C" gives "B|C",
// so later bars stay in the text; "|" gives an empty string, and a reference without a bar is
// shown whole.
TEST(PageCommandTables, AReferenceIsShownAfterItsBarWithAngleBrackets) {
  struct Case {
    const char *reference, *shown;
  } cases[] = {{"Generics.TList{T}|TList{T}", "TList<T>"},
               {"Spring.TNullable{T}", "Spring.TNullable<T>"},
               {"A|B|C", "B|C"},
               {"|", ""},
               {"TShape.Draw", "TShape.Draw"},
               {"", ""}};
  for (const Case &c : cases)
    EXPECT_EQ(ReferenceDisplayForm(c.reference), c.shown) << c.reference;
}

// An address that starts with a scheme must carry one of the accepted ones, compared without
// regard to case and after leading blanks are skipped. A colon further on is no scheme:
// "../up.html?x=a:b" passes as relative, while ":nothing", with nothing before its colon, is
// refused, as are empty and blank addresses.
TEST(PageCommandTables, ALinkTakesWebMailAndRelativeAddressesOnly) {
  struct Case {
    const char *address;
    bool allowed;
  } cases[] = {{"https://example.com/a?b#c", true},
               {"HTTP://EXAMPLE.COM", true},
               {"mailto:dev@example.com", true},
               {"docs/page.html", true},
               {"#anchor", true},
               {"../up.html?x=a:b", true},
               {"javascript:alert(1)", false},
               {"  JavaScript:alert(1)", false},
               {"data:text/html,<script>1</script>", false},
               {"file:///etc/passwd", false},
               {"vbscript:x", false},
               {"ftp://example.com", false},
               {":nothing", false},
               {"", false},
               {"   ", false}};
  for (const Case &c : cases)
    EXPECT_EQ(IsAllowedLinkAddress(c.address), c.allowed) << "[" << c.address << "]";
}

TEST(PageCommandTables, DesktopBooleansReadAsTheDesktopWritesThem) {
  EXPECT_EQ(DesktopBoolean(true), "True");
  EXPECT_EQ(DesktopBoolean(false), "False");
  // In the first four rows the fallback is the opposite of the expected value, so a reader that
  // merely returned the fallback would fail them. An absent text and an empty one both yield the
  // fallback.
  struct Case {
    std::optional<std::string> text;
    bool fallback, read;
  } cases[] = {{"True", false, true}, {"false", true, false},     {"1", false, true},
               {"0", true, false},    {std::nullopt, true, true}, {"yes", false, false},
               {"", true, true}};
  for (const Case &c : cases)
    EXPECT_EQ(ReadDesktopBoolean(c.text, c.fallback), c.read) << c.text.value_or("<none>");
}

} // namespace
} // namespace quillstone::editor::testing

namespace quillstone::editor::testing {
namespace {

// A hyperlink dialog that records how it was prepared and answers as the test says.
class TFakeHyperlinkDialog final : public IHyperlinkDialog {
public:
  // The three Hide methods append to one string, so a test compares both which fields were hidden
  // and in what order; the trailing blank is part of the expected text.
  void HideDisplayName() override { hidden += "name "; }
  void HideLangwordKind() override { hidden += "langword "; }
  void HideUriKind() override { hidden += "uri "; }
  void SetLinkKind(TLinkKind k) override { kind = k; }
  TLinkKind LinkKind() const override { return kind; }
  void SetReference(const std::string &r) override { reference = r; }
  std::string Reference() const override { return reference; }
  void SetDisplayName(const std::string &n) override { name = n; }
  std::string DisplayName() const override { return name; }
  void SetAddress(const std::string &a) override { address = a; }
  void SelectLangword(const std::string &w) override { langword = w; }
  // The target follows the current kind, as one field out of three. Setting the kind without its
  // matching field therefore yields an empty target.
  std::string Target() const override {
    return kind == TLinkKind::Reference ? reference : kind == TLinkKind::Uri ? address : langword;
  }
  // Answers at once with the preset value, so no window opens and no event loop runs.
  bool ShowModal() override { return ok; }

  std::string hidden, reference, name, address, langword;
  TLinkKind kind = TLinkKind::Reference;
  bool ok = true;
};

// Plain text is trimmed and fills both reference and name, but a colon in it makes it an address.
// On an anchor the class picks the kind, in any letter case, as "SeeCref" shows. A cref link whose
// text equals the display form of its title gets an empty name: "TList<T>" is what the title would
// show anyway, whereas "the shape" is kept as a name of its own.
TEST(HyperlinkDialog, TheSelectionDecidesHowTheDialogStarts) {
  // The contexts use designated initializers, which must follow the declaration order of the
  // context's members; members left out keep their defaults.
  struct Case {
    const char *what;
    THyperlinkContext context;
    TLinkKind kind;
    const char *hidden, *reference, *name, *address, *langword;
  } cases[] = {
      {"plain text", {.text = " TList "}, TLinkKind::Reference, "", "TList", "TList", "", ""},
      {"text with a colon",
       {.text = "https://example.com"},
       TLinkKind::Uri,
       "",
       "",
       "https://example.com",
       "https://example.com",
       ""},
      {"a cref link shown in its display form",
       {.on_anchor = true,
        .anchor_class = "seecref",
        .anchor_title = "Generics.TList{T}|TList{T}",
        .anchor_text = "TList<T>"},
       TLinkKind::Reference,
       "",
       "Generics.TList{T}|TList{T}",
       "",
       "",
       ""},
      {"a cref link with its own text",
       {.on_anchor = true,
        .anchor_class = "SeeCref",
        .anchor_title = "TShape",
        .anchor_text = " the shape "},
       TLinkKind::Reference,
       "",
       "TShape",
       "the shape",
       "",
       ""},
      {"a keyword",
       {.on_anchor = true, .anchor_class = "seelangword", .anchor_title = "nil"},
       TLinkKind::Langword,
       "",
       "",
       "",
       "",
       "nil"},
      {"an address",
       {.on_anchor = true,
        .anchor_class = "seehref",
        .anchor_href = "https://a.example/",
        .anchor_text = "A"},
       TLinkKind::Uri,
       "",
       "",
       "A",
       "https://a.example/",
       ""},
      {"the See Also list",
       {.table_id = "SeeAlso", .in_reference_list = true, .text = "TShape"},
       TLinkKind::Reference,
       "name langword ",
       "TShape",
       "TShape",
       "",
       ""},
      {"the Exceptions list",
       {.table_id = "exceptions", .in_reference_list = true},
       TLinkKind::Reference,
       "name langword uri ",
       "",
       "",
       "",
       ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh dialog for each row is needed because the record of hidden fields accumulates.
    TFakeHyperlinkDialog dialog;
    PrepareHyperlinkDialog(dialog, c.context);
    EXPECT_EQ(dialog.kind, c.kind);
    EXPECT_EQ(dialog.hidden, c.hidden);
    EXPECT_EQ(dialog.reference, c.reference);
    EXPECT_EQ(dialog.name, c.name);
    EXPECT_EQ(dialog.address, c.address);
    EXPECT_EQ(dialog.langword, c.langword);
  }
}

// Reference and keyword links keep their target in the title and have "#" as href. A refused
// address gets the same "#", so the script text survives as a title but is not followed on a
// click. In the See Also list the result is just the escaped target, with no anchor and with the
// given name ignored.
TEST(HyperlinkDialog, TheLinkIsEscapedAndNeverRunsScript) {
  struct Case {
    const char *what;
    TLinkKind kind;
    std::string target, name, table;
    const char *html;
  } cases[] = {
      {"a reference in its display form", TLinkKind::Reference, "Generics.TList{T}|TList{T}", "",
       "",
       "<a class=\"seecref\" href=\"#\" title=\"Generics.TList{T}|TList{T}\">TList&lt;T&gt;</a>"},
      {"a named reference", TLinkKind::Reference, "TShape", " shapes ", "",
       "<a class=\"seecref\" href=\"#\" title=\"TShape\">shapes</a>"},
      {"a keyword", TLinkKind::Langword, "nil", "", "",
       "<a class=\"seelangword\" href=\"#\" title=\"nil\">nil</a>"},
      {"an address", TLinkKind::Uri, "https://a.example/?a=1&b=\"2\"", "A & B", "",
       "<a class=\"\" href=\"https://a.example/?a=1&amp;b=&quot;2&quot;\" "
       "title=\"https://a.example/?a=1&amp;b=&quot;2&quot;\">A &amp; B</a>"},
      {"a script address", TLinkKind::Uri, "javascript:alert(1)", "x", "",
       "<a class=\"\" href=\"#\" title=\"javascript:alert(1)\">x</a>"},
      {"the See Also list", TLinkKind::Reference, "TList<T>", "ignored", "seealso",
       "TList&lt;T&gt;"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TFakeHyperlinkDialog dialog;
    dialog.kind = c.kind;
    // The same target goes into all three fields, so Target returns it whichever kind the row
    // chose.
    dialog.reference = dialog.address = dialog.langword = c.target;
    dialog.name = c.name;
    THyperlinkContext context;
    // Nothing but the table id is set in the context, so the plain text of the See Also row
    // depends on that id alone, here in lower case where the earlier test writes "SeeAlso".
    context.table_id = c.table;
    EXPECT_EQ(HyperlinkHtml(dialog, context), c.html);
  }
}

} // namespace
} // namespace quillstone::editor::testing
