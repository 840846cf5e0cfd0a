/*
 * Checks the shared pattern that finds $(NAME) references, both in what it matches and in how it
 * is handed out. The helper turns all matches of a text into one string, so each case is a single
 * comparison, and an empty string means no match.
 */
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kestrine/env/macro_reference.h"

namespace kestrine {
namespace {

// Each match as "whole=name", joined by spaces.
std::string references(std::string_view text) {
  std::string out;
  for (const RegexMatch &m : macro_reference_pattern().find_all(text)) {
    if (!out.empty())
      out += ' ';
    // Group 0 is the whole match and is present in every match, so it is dereferenced directly;
    // "?" would show up if the name group took no part.
    out += std::string(*m.group(text, 0)) + "=" + std::string(m.group(text, 1).value_or("?"));
  }
  return out;
}

TEST(MacroReferenceTest, Matches) {
  struct Case {
    const char *text;
    const char *refs;
  } cases[] = {
      {"$(BDS)", "$(BDS)=BDS"},
      {"$(Platform).dcu", "$(Platform)=Platform"},
      {"$(A.B-C_1)", "$(A.B-C_1)=A.B-C_1"},
      {"$(BDS)\\lib\\$(Platform)\\$(Config)", "$(BDS)=BDS $(Platform)=Platform $(Config)=Config"},
      {"$()", ""},
      {"$(A B)", ""},
      {"$(A/B)", ""},
      {"$(A", ""},
      {"(A)", ""},
      {"$$(X)", "$(X)=X"},
      {"$(X))", "$(X)=X"},
      {"$(A$(B))", "$(B)=B"},
      {"$(Gr\xC3\xB6\xC3\x9F"
       "e)",
       "$(Gr\xC3\xB6\xC3\x9F"
       "e)=Gr\xC3\xB6\xC3\x9F"
       "e"},                                               // umlaut, sharp s
      {"$(Cafe\xCC\x81)", "$(Cafe\xCC\x81)=Cafe\xCC\x81"}, // combining acute
      {"$(a\xE2\x80\xBF"
       "b)",
       "$(a\xE2\x80\xBF"
       "b)=a\xE2\x80\xBF"
       "b"}, // connector U+203F
      {"$(\xD0\x9F\xD1\x83\xD1\x82\xD1\x8C)",
       "$(\xD0\x9F\xD1\x83\xD1\x82\xD1\x8C)=\xD0\x9F\xD1\x83\xD1\x82\xD1\x8C"},
      {"$(x\xC2\xB2)", ""},        // superscript two is no decimal digit
      {"$(x\xFF) $(Y)", "$(Y)=Y"}, // invalid UTF-8 matches nothing, search goes on
  };
  // A failed opener does not end the search: in "$(A$(B))" it resumes and finds the inner
  // reference.
  for (const Case &c : cases)
    EXPECT_EQ(references(c.text), c.refs) << c.text;
}

TEST(MacroReferenceTest, OneInstanceForEveryThread) {
  // Sized before the threads start, so each writes only its own element and no lock is needed.
  std::vector<const Regex *> seen(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&seen, i] {
      seen[i] = &macro_reference_pattern();
      EXPECT_EQ(seen[i]->find_all("$(A) $(B)").size(), 2u);
    });
  // Joining makes the writes visible to the comparison below.
  for (auto &t : threads)
    t.join();
  for (const Regex *r : seen)
    EXPECT_EQ(r, seen[0]);
  // Pins the length of the pattern text, so an edit that changes it must be repeated here.
  EXPECT_EQ(kMacroReferencePattern.size(), 16u);
}

} // namespace
} // namespace kestrine
