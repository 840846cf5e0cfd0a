/*
 * Checks how a configured library search path becomes a plain path: $(NAME) references are
 * replaced from a variable map, then dot segments are removed by text alone, without asking the
 * file system. The last test runs both steps over a list, after the package's own platform and
 * configuration have been put into the map. Map keys ignore ASCII case, so $(platform) finds
 * Platform.
 */
#include "kestrine/db/search_paths.h"

#include <gtest/gtest.h>

namespace kestrine::db {
namespace {

StrMap vars(std::initializer_list<std::pair<const char *, const char *>> list) {
  StrMap out;
  for (const auto &[k, v] : list)
    out.insert_or_assign(CompactText(k), CompactText(v));
  return out;
}

TEST(ExpandEnv, References) {
  StrMap v = vars({{"Platform", "Win32"},
                   {"A", "1"},
                   {"B", "2"},
                   {"A-B.C", "dotted"},
                   {"Ä", "umlaut"},
                   {"X", "$(A)"},
                   {"nAme_1", "n"}});
  struct Case {
    const char *in;
    const char *out;
  };
  // A well-formed name that is unknown becomes empty text, while an empty, spaced or unclosed
  // reference stays as it was written.
  const Case cases[] = {
      {"$(platform)\\lib", "Win32\\lib"}, // names ignore ASCII case, values keep theirs
      {"$(UNKNOWN)\\x", "\\x"},
      {"$(A)$(B)", "12"},
      {"$(A-B.C)", "dotted"},
      {"$($(A))", "$(1)"}, // only the inner reference; no second pass
      {"$(X)", "$(A)"},    // a value is not expanded again
      {"$( A )", "$( A )"},
      {"$()", "$()"},
      {"$(A", "$(A"},
      {"no references", "no references"},
      {"$(Ä)\\$(ä)", "umlaut\\"}, // non-ASCII letters are name characters, not folded
      {"$(NAME_1)", "n"},
      {"x$(A)y$(B)z", "x1y2z"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(expand_env(c.in, v), c.out) << c.in;
  EXPECT_EQ(expand_env("$(A)", StrMap{}), "");
}

TEST(ExpandEnv, TextWithoutReferencesIsNotCopied) {
  std::string text(200, 'p');
  const char *data = text.data();
  // The pointers can match only because 200 characters exceed the small-string buffer; a short
  // string would change address when moved.
  EXPECT_EQ(expand_env(std::move(text), vars({{"A", "1"}})).data(), data);
}

TEST(NormalizePath, LexicalSteps) {
  struct Case {
    const char *in;
    const char *out;
  };
  // A .. with nothing left to remove is dropped, and a drive root or \\server\share is kept.
  const Case cases[] = {
      {"C:\\p\\src\\..\\lib", "C:\\p\\lib"},
      {"c:/tools/lib/./Win64/release", "c:\\tools\\lib\\Win64\\release"},
      {"Release\\..\\x", "x"},
      {"..\\..\\x", "x"},
      {"\\lib", "\\lib"},
      {"C:\\..\\a", "C:\\a"},
      {"\\\\server\\share\\a\\..\\b", "\\\\server\\share\\b"},
      {"/work/a/../b", "\\work\\b"},
      {"", ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(normalize_path(c.in), c.out) << c.in;
}

TEST(ExpandSearchPath, ExpandsThenNormalises) {
  StrMap v = package_variables(
      vars({{"LIBROOT", "c:\\tools\\lib"}, {"platform", "Win32"}, {"CONFIG", "Debug"}}),
      Platform::Win64, "Release");
  // The second entry expands to Release\..\x, which then shrinks to x.
  EXPECT_EQ(expand_search_path(
                {"$(LIBROOT)\\$(Platform)\\release", "$(Config)\\..\\x", "$(NOPE)\\lib"}, v, "t"),
            (std::vector<std::string>{"c:\\tools\\lib\\Win64\\release", "x", "\\lib"}));
  // The package's own Platform and Config replace the environment's.
  EXPECT_EQ(v.size(), 3u);
  EXPECT_EQ(v.find("PLATFORM")->second.view(), "Win64");
  EXPECT_EQ(v.find("config")->second.view(), "Release");
}

} // namespace
} // namespace kestrine::db
