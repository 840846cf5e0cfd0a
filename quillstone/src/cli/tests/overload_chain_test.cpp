// `check` of a routine with 30,000 overloads on a 1 MB stack (as 250,000 on the usual
// 8 MB): every walk along the overload chain is a loop, so the stack it needs does not
// grow with the chain. It runs under a time limit of a few seconds, in the sanitizer
// build too.
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "chain_fixture.h"
#include "run_program.h"

namespace {

using namespace quillstone::testing;

TEST_F(Program, CheckOfThirtyThousandOverloadsOnASmallStack) {
  constexpr int kOverloads = 30000;
  // The first declared overload ends the chain (each links to the one before it); its
  // comment has the one unresolved cref. The others are as short as a declaration gets.
  std::string decls = "/// <summary>First; see <see cref=\"Nowhere\"/>.</summary>\n"
                      "procedure P(X: Integer); overload;\n";
  for (int i = 1; i < kOverloads; ++i)
    decls += "procedure P; overload;\n";
  std::ofstream(dir_ / "Many.pas") << "unit Many;\ninterface\n"
                                   << decls << "implementation\nend.\n";
  std::ofstream(dir_ / "App.dpr") << "program App;\nuses Many in 'Many.pas';\nbegin\nend.\n";
  write_manifest(dir_, "App.dpr", false);
  StackLimit small(kSmallStack);
  auto r = run({"check", "--manifest-path", "Api.qsproj"}, dir_);
  EXPECT_EQ(r.status, 1) << r.err.substr(0, 2000);
  EXPECT_NE(r.err.find("\nWarning: Bad XML documentation comment\n--> Many.pas:3:25: Cref "
                       "unresolved 'Nowhere'\n"),
            std::string::npos)
      << r.err.substr(0, 2000);
  EXPECT_TRUE(r.err.ends_with("Error: 1 errors found.\n")) << r.err.substr(0, 2000);
}

} // namespace
