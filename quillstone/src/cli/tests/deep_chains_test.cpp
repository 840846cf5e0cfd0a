// `check` over code that is long rather than deep: units that each use the next, and
// `else if` chains. Neither may need stack or nesting depth in proportion to its length.
#include <fstream>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "chain_fixture.h"
#include "run_program.h"

namespace {

using namespace quillstone::testing;

TEST_F(Program, CheckOfAChainOfUnitsUsingTheNext) {
  // U0 uses U1 ... uses U1999, each in its interface; the last one's comment has a cref
  // that resolves nowhere, so the whole chain must be analysed to find it.
  constexpr int kUnits = 2000;
  std::string uses;
  for (int i = 0; i < kUnits; ++i) {
    std::string next = i + 1 < kUnits ? fmt::format("uses U{};\n", i + 1) : "";
    std::string doc = i + 1 < kUnits
                          ? fmt::format("/// <summary>See <see cref=\"T{}\"/>.</summary>\n", i + 1)
                          : "/// <summary>See <see cref=\"Nowhere\"/>.</summary>\n";
    std::ofstream(dir_ / fmt::format("U{}.pas", i)) << fmt::format(
        "unit U{};\ninterface\n{}type\n  {}  T{} = class end;\nimplementation\nend.\n", i, next,
        doc, i);
    uses += fmt::format("{}  U{} in 'U{}.pas'", i ? ",\n" : "", i, i);
  }
  std::ofstream(dir_ / "App.dpr") << "program App;\nuses\n" << uses << ";\nbegin\nend.\n";
  write_manifest(dir_, "App.dpr", false);
  StackLimit small(kSmallStack); // about 4 KB a unit would need 8 MB
  auto r = run({"check", "--manifest-path", "Api.qsproj"}, dir_);
  EXPECT_EQ(r.status, 1) << r.err;
  // Each other cref names the type of the unit used next: found through the import.
  EXPECT_NE(r.err.find(fmt::format("\n--> U{}.pas:4:20: Cref unresolved 'Nowhere'\n", kUnits - 1)),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(r.err.ends_with("Error: 1 errors found.\n")) << r.err;
}

TEST_F(Program, CheckOfALongElseIfChain) {
  // 600 branches in one body: a sequence, within the nesting limit of 500 statements.
  std::string body = "  if X = 0 then Result := 1\n";
  for (int i = 1; i < 600; ++i)
    body += fmt::format("  else if X = {} then Result := {}\n", i, i + 1);
  body += "  else Result := 0;\n";
  std::ofstream(dir_ / "Branches.pas")
      << "unit Branches;\ninterface\n/// <summary>Picks; see <see cref=\"Nowhere\"/>.</summary>\n"
         "function Pick(X: Integer): Integer;\nimplementation\nfunction Pick(X: Integer): "
         "Integer;\nbegin\n"
      << body << "end;\nend.\n";
  std::ofstream(dir_ / "App.dpr")
      << "program App;\nuses Branches in 'Branches.pas';\nbegin\nend.\n";
  write_manifest(dir_, "App.dpr", true);
  auto r = run({"check", "--manifest-path", "Api.qsproj"}, dir_);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.err.find("E9001"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("does not parse"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--> Branches.pas:3:"), std::string::npos) << r.err;
  EXPECT_TRUE(r.err.ends_with("Error: 1 errors found.\n")) << r.err;
}

} // namespace
