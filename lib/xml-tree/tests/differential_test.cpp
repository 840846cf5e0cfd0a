// The element tree against libxml2 on generated documents, valid and broken.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "libxml2_oracle.h"

namespace xml_tree::testing {
namespace {

// Builds small documents by random choice, mostly well-formed with a few deliberate breaks at each
// step. The seed fixes the random engine's sequence, but the standard distributions differ between
// library implementations, so the same seed may give other documents elsewhere.
class DocGenerator {
public:
  explicit DocGenerator(uint32_t seed) : rng_(seed) {}

  std::string document() {
    std::string out;
    if (chance(10))
      out += "\xEF\xBB\xBF";
    if (chance(10))
      out += "<?xml version=\"1.0\"?>";
    if (chance(10))
      out += "<!-- lead -->\n";
    element(out, 0);
    // Some of these may follow the root element and some may not: a comment or instruction is
    // allowed there, while text, a second element or a reference is an error.
    if (chance(10))
      out += pick({"\n", " <!-- tail -->", "<?pi x?>", "x", "<b/>", "&amp;"});
    if (chance(15))
      mutate(out);
    return out;
  }

private:
  bool chance(int percent) { return std::uniform_int_distribution<int>(0, 99)(rng_) < percent; }
  // Needs n > 0, as n - 1 would wrap for zero.
  size_t below(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }
  std::string pick(std::initializer_list<const char *> items) {
    return *(items.begin() + below(items.size()));
  }

  std::string name() {
    if (chance(3))
      return pick({"1a", "-x", "a b", "", "a<"});
    return pick({"a", "b", "summary", "see", "x:y", "p.q", "_n", "c-d", "\xC3\xA9t\xC3\xA9"});
  }

  void attributes(std::string &out) {
    // Up to three attributes with independently drawn keys, so duplicates turn up without a
    // special case.
    int n = static_cast<int>(below(4));
    const char *keys[] = {"cref", "name", "x", "y"};
    for (int i = 0; i < n; ++i) {
      out += chance(3) ? "" : pick({" ", "\n ", "\t"});
      out += chance(5) ? keys[0] : keys[below(4)];
      out += pick({"=", " = "});
      std::string value = pick({"v", "", "a b", "&amp;&lt;", "&#65;", "&#x2014;", "x\ty", "'q'",
                                "\"q\"", "&nbsp;", "&", "<", ">", "&#0;"});
      char q = chance(50) ? '"' : '\'';
      // When the value holds the chosen quote character, the other one is used 70% of the time;
      // otherwise the value ends early and leaves stray characters in the tag.
      if (value.find(q) != std::string::npos && chance(70))
        q = q == '"' ? '\'' : '"';
      out += q;
      out += value;
      if (!chance(2))
        out += q;
    }
  }

  void content(std::string &out, int depth) {
    int n = static_cast<int>(below(5));
    for (int i = 0; i < n; ++i) {
      // Values 6 and 7 fall to the default, so a quarter of the draws nest an element. The depth
      // check bounds the recursion: with the root at 0, the deepest element is at depth 6.
      switch (below(8)) {
      case 0:
      case 1:
        out += pick({"text", " spaced  words ", "\n  ", "a > b", "\r\n", "\xC3\xA4", " ]]> ",
                     "x\x01", "\f"});
        break;
      case 2:
        out += pick({"&amp;", "&lt;", "&gt;", "&apos;", "&quot;", "&#65;", "&#x20;", "&#xD800;",
                     "&nbsp;", "& ", "&#;", "&#x110000;"});
        break;
      case 3: out += pick({"<!-- c -->", "<!-- a--b -->", "<!---->"}); break;
      case 4: out += pick({"<![CDATA[ x < y ]]>", "<![CDATA[]]>"}); break;
      case 5: out += pick({"<?pi data?>", "<?xml-stylesheet x?>", "<?xml bad?>"}); break;
      default:
        if (depth < 6)
          element(out, depth + 1);
      }
    }
  }

  void element(std::string &out, int depth) {
    std::string n = name();
    out += '<';
    out += n;
    attributes(out);
    if (chance(20)) {
      out += chance(5) ? "/ >" : "/>";
      return;
    }
    out += '>';
    content(out, depth);
    if (chance(4))
      return; // left open
    out += "</";
    // The replacement name is drawn afresh and may happen to equal n, so this doesn't always break
    // the tag.
    out += chance(4) ? name() : n;
    out += chance(10) ? " >" : ">";
  }

  void mutate(std::string &out) {
    if (out.empty())
      return;
    size_t at = below(out.size());
    // Deletes a byte, inserts one of nine markup characters, or overwrites a byte with any value.
    // The overwrite may produce a NUL, which disagreement() leaves out of the comparison.
    switch (below(3)) {
    case 0: out.erase(at, 1); break;
    case 1: out.insert(at, 1, "<>&\"'/=;#"[below(9)]); break;
    default: out[at] = static_cast<char>(below(256));
    }
  }

  std::mt19937 rng_;
};

TEST(Differential, TreeAgreesWithLibxml2) {
  DocGenerator gen(2024);
  int well_formed = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string doc = gen.document();
    if (libxml2_outline(doc))
      ++well_formed;
    std::string problem = disagreement(doc);
    // Stops at the first disagreement and prints the document, which is then the input to
    // reproduce it with.
    ASSERT_TRUE(problem.empty()) << problem << "\n" << doc;
  }
  // Enough of both kinds to mean something.
  EXPECT_GT(well_formed, 2000);
  EXPECT_LT(well_formed, 18000);
  std::printf("libxml2 found %d of 20000 documents well-formed\n", well_formed);
}

TEST(Differential, KnownCases) {
  for (std::string_view doc : {"<a x=\"&#65;\">&lt;b&gt; &#x2014; <![CDATA[c]]></a>",
                               "<a><b/> <c>  t  </c></a>", "<x:y xmlns:x=\"u\" x:z=\"1\"/>"}) {
    // Checked first because disagreement() is also empty for documents libxml2 rejects, which
    // would let a broken sample pass.
    EXPECT_TRUE(libxml2_outline(doc)) << doc;
    EXPECT_EQ(disagreement(doc), "") << doc;
  }
}

} // namespace
} // namespace xml_tree::testing
