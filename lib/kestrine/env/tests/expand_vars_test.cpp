/*
 * Checks how $(NAME) references are replaced from a variable map, and how that map matches names
 * when it inserts, finds and erases.
 */
#include "kestrine/env/expand_vars.h"

#include <gtest/gtest.h>

namespace kestrine::env {
namespace {

// A well-formed reference to an unknown name vanishes, while a malformed one is copied as it
// stands. In "$(A$(B))" the outer opener cannot form a name, so it stays and only the inner
// reference becomes 1.
TEST(ExpandVars, References) {
  EnvVarMap vars;
  vars.insert("BDS", "C:\\D");
  vars.insert("A", "$(B)");
  vars.insert("B", "1");
  vars.insert("A.B-C_1", "dotted");
  vars.insert("Gr\xC3\xB6\xC3\x9F"
              "e",
              "umlaut");
  struct Case {
    const char *text;
    const char *expanded;
  } cases[] = {
      {"$(bds)\\lib", "C:\\D\\lib"},
      {"$(Missing)\\y", "\\y"},
      {"$(A)$(B)", "$(B)1"}, // no second pass
      {"$(A.B-C_1)", "dotted"},
      {"$(GR\xC3\xB6\xC3\x9F"
       "E)",
       "umlaut"}, // non-ASCII letters are name characters, compared exactly
      {"$$(B)", "$1"},
      {"$(B))", "1)"},
      {"$(A$(B))", "$(A1)"},
      {"$(A B) $() $(A/B) $(A", "$(A B) $() $(A/B) $(A"},
      {"no refs", "no refs"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(expand_vars(c.text, vars), c.expanded) << c.text;
}

TEST(EnvVarMap, NamesIgnoreAsciiCase) {
  EnvVarMap vars;
  vars.insert("PATH", "a");
  vars.insert("x", "1");
  vars.insert("Path", "b");
  // Inserting "Path" replaced the value of "PATH" but kept the first spelling and position.
  ASSERT_EQ(vars.size(), 2u);
  EXPECT_EQ(vars.entries()[0], (EnvVarMap::Entry{"PATH", "b"}));
  EXPECT_TRUE(vars.erase("path"));
  EXPECT_FALSE(vars.contains("PATH"));
  EXPECT_EQ(*vars.get("X"), "1");
  vars.insert("\xC3\x84", "upper");
  EXPECT_FALSE(vars.contains("\xC3\xA4")); // only ASCII letters fold
}

} // namespace
} // namespace kestrine::env
