// `check` on several threads says what it says on one: the same warnings in the same
// order (projects in listed order, the units of each in the order its main source lists
// them), the same count, whatever `-j` is.
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "run_program.h"

namespace {

using namespace quillstone::testing;

constexpr int kUnits = 40;

// Writes `dir/Multi.qsproj`: the sample's settings with `sources` as its sources and the
// implementation sections shown or not.
void write_manifest(const fs::path &dir, const std::vector<std::string> &sources,
                    bool implementation) {
  std::string text = slurp(QUILLSTONE_SAMPLE);
  size_t from = text.find("<Sources>"), to = text.find("</Sources>");
  ASSERT_TRUE(from != std::string::npos && to != std::string::npos);
  std::string listed = "<Sources>";
  for (const std::string &source : sources)
    listed += "<Source>" + source + "</Source>";
  text.replace(from, to - from, listed);
  if (implementation) {
    const std::string off = "<ShowImplementationSection>false";
    size_t at = text.find(off);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, off.size(), "<ShowImplementationSection>true");
  }
  std::ofstream(dir / "Multi.qsproj") << text;
}

// Units U0..U39 under `dir/Src` that use one another in their interfaces (Ui uses U(i/2)
// and U(i/3)) and implementations (U(i+1)), each documenting a class whose comment names
// the class of a unit it uses, of one it does not, and, for every third unit, closes a
// tag wrongly; U7 does not parse. Three programs list them: all in order, all backwards
// (with a unit whose file is missing), and the odd ones.
void write_fixture(const fs::path &dir) {
  fs::create_directories(dir / "Src");
  for (int i = 0; i < kUnits; ++i) {
    std::string uses;
    if (i > 0)
      uses = i / 3 != i / 2 && i / 3 > 0 ? fmt::format("uses U{}, U{};\n", i / 2, i / 3)
                                         : fmt::format("uses U{};\n", i / 2);
    std::string impl_uses = i + 1 < kUnits ? fmt::format("uses U{};\n", i + 1) : "";
    std::string see_used = i > 0 ? fmt::format("<see cref=\"T{}\"/>", i / 2) : "";
    std::string see_other = fmt::format("<see cref=\"T{}\"/>", (i * 7 + 5) % kUnits);
    std::string close = i % 3 == 0 ? "</sumary>" : "</summary>";
    std::string broken = i == 7 ? "    procedure ;\n" : "";
    std::ofstream(dir / "Src" / fmt::format("U{}.pas", i))
        << fmt::format("unit U{0};\ninterface\n{1}type\n"
                       "  /// <summary>Uses {2}; names {3}.{4}\n"
                       "  T{0} = class\n{5}"
                       "    /// <summary>Runs <see cref=\"Missing{0}\"/>.</summary>\n"
                       "    procedure Run;\n"
                       "  end;\n"
                       "implementation\n{6}"
                       "/// <summary>Helps.</summary>\n"
                       "procedure Helper;\nbegin\nend;\n"
                       "procedure T{0}.Run;\nbegin\nend;\nend.\n",
                       i, uses, see_used, see_other, close, broken, impl_uses);
  }
  auto program = [&](const std::string &name, const std::vector<int> &units, bool missing) {
    std::string uses;
    for (int i : units)
      uses += fmt::format("{}  U{} in 'Src\\U{}.pas'", uses.empty() ? "" : ",\n", i, i);
    if (missing)
      uses += ",\n  Gone in 'Src\\Gone.pas'";
    std::ofstream(dir / (name + ".dpr")) << "program " << name << ";\nuses\n"
                                         << uses << ";\nbegin\nend.\n";
  };
  std::vector<int> forward, backward, odd;
  for (int i = 0; i < kUnits; ++i) {
    forward.push_back(i);
    backward.insert(backward.begin(), i);
    if (i % 2)
      odd.push_back(i);
  }
  program("Forward", forward, false);
  program("Backward", backward, true);
  program("Odd", odd, false);
}

int count(const std::string &text, const std::string &part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
    ++n;
  return n;
}

TEST_F(Program, CheckOfTheSampleIsTheSameOnOneAndOnFourThreads) {
  fs::path dir = fs::canonical(dir_) / "sample";
  copy_sample(dir, {});
  auto one = run({"check", "-j", "1"}, dir);
  auto four = run({"check", "-j", "4"}, dir);
  EXPECT_EQ(one.status, 1) << one.err;
  EXPECT_EQ(one.err, sample_check_err(dir.string()));
  EXPECT_EQ(four.status, one.status);
  EXPECT_EQ(four.err, one.err);
  EXPECT_EQ(four.out, one.out);
}

TEST_F(Program, CheckOfManyUnitsIsTheSameOnOneAndOnFourThreads) {
  fs::path dir = fs::canonical(dir_);
  write_fixture(dir);
  for (bool implementation : {false, true}) {
    write_manifest(dir, {"Forward.dpr", "Backward.dpr", "Odd.dpr"}, implementation);
    auto one = run({"check", "-j", "1", "--manifest-path", "Multi.qsproj"}, dir);
    ASSERT_EQ(one.status, 1) << one.err;
    // Every unit's comments are checked in each program that lists it, with the missing
    // unit and the broken one warned about as such.
    int listed = 0, mismatched = 0;
    for (int i = 0; i < kUnits; ++i) {
      int programs = i % 2 ? 3 : 2;
      listed += programs;
      if (i % 3 == 0)
        mismatched += programs;
    }
    EXPECT_EQ(count(one.err, "Unit 'Gone' cannot be read"), 1) << one.err;
    EXPECT_EQ(count(one.err, "Unit 'U7' does not parse"), 3) << one.err;
    EXPECT_EQ(count(one.err, "Cref unresolved 'Missing"), listed) << one.err;
    EXPECT_EQ(count(one.err, "Mismatched end tag"), mismatched) << one.err;
    EXPECT_NE(one.err.find("     Parsing Forward"), std::string::npos);
    for (const char *jobs : {"4", "3"}) {
      auto many = run({"check", "-j", jobs, "--manifest-path", "Multi.qsproj"}, dir);
      EXPECT_EQ(many.status, one.status) << jobs;
      EXPECT_EQ(many.err, one.err)
          << "-j " << jobs << (implementation ? " with implementations" : "");
    }
  }
}

} // namespace
