// The page commands' tables and rules that need no page: command numbers, note types,
// the display form of a reference, the addresses a link may take, and the desktop's
// Booleans.
#include <gtest/gtest.h>

#include "quillstone/dockable_form.h"
#include "quillstone/documentation_editor_frame.h"
#include "quillstone/page_commands.h"

namespace quillstone::editor::testing {
namespace {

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
  for (int unknown : {0, 14, 2124, 9999, -1})
    EXPECT_FALSE(EditingCommandName(unknown).has_value()) << unknown;
}

TEST(PageCommandTables, NoteIndexesNameTheNoteTypes) {
  const char *names[] = {"note",    "tip",       "implement", "caller", "inherit", "caution",
                         "warning", "important", "security",  "delphi", "bcb"};
  for (int i = 0; i < 11; ++i)
    EXPECT_EQ(NoteTypeName(i).value_or("<none>"), names[i]) << i;
  EXPECT_FALSE(NoteTypeName(-1).has_value());
  EXPECT_FALSE(NoteTypeName(11).has_value());
}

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
