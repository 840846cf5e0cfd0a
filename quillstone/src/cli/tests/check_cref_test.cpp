// `quillstone check` over crefs that name built-in types, crefs in the comments of
// aliases, and crefs of hostile size: what the user sees and the exit status. Each
// project is one program and one unit written by the test.
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "run_program.h"

namespace {

using namespace quillstone::testing;

// The sample's documentation project with the single source App.dpr, which uses `U.pas`
// holding `unit_text`.
void write_project(const fs::path &dir, const std::string &unit_text) {
  std::string manifest = slurp(QUILLSTONE_SAMPLE);
  size_t from = manifest.find("<Sources>"), to = manifest.find("</Sources>");
  ASSERT_TRUE(from != std::string::npos && to != std::string::npos);
  manifest.replace(from, to - from, "<Sources><Source>App.dpr</Source>");
  std::ofstream(dir / "Crefs.qsproj", std::ios::binary) << manifest;
  std::ofstream(dir / "App.dpr", std::ios::binary)
      << "program App;\nuses U in 'U.pas';\nbegin\nend.\n";
  std::ofstream(dir / "U.pas", std::ios::binary) << unit_text;
}

RunResult check(const fs::path &dir) {
  return run({"check", "--manifest-path", "Crefs.qsproj"}, dir);
}

// The "Cref unresolved" lines of a run, in order.
std::vector<std::string> unresolved(const std::string &err) {
  std::vector<std::string> out;
  for (size_t at = err.find("Cref unresolved '"); at != std::string::npos;
       at = err.find("Cref unresolved '", at + 1))
    out.push_back(err.substr(at, err.find('\n', at) - at));
  return out;
}

TEST_F(Program, CrefsOfBuiltinUnitsAndOfAliasesResolveWhereTheyAreWritten) {
  write_project(dir_, R"(unit U;
interface
type
  /// <summary><see cref="TFoo"/>, <see cref="System|TObject"/>, <see cref="System|IInterface"/>,
  /// <see cref="System.TObject"/> and <see cref="TMissing"/>.</summary>
  TId = Integer;
  /// <summary><see cref="TFoo.Bar"/></summary>
  TName = string;
  /// <summary><see cref="TId"/></summary>
  TBase = TObject;
  /// <summary><see cref="System|TObject"/> <see cref="System|IInterface"/> <see cref="TName"/></summary>
  TFoo = class
  private
    FBar: Integer;
  public
    /// <summary><see cref="FBar"/></summary>
    type TSize = Integer;
    procedure Bar;
  end;
  /// <summary><see cref="Bar"/> <see cref="TId"/></summary>
  TFooAlias = TFoo;
implementation
procedure TFoo.Bar; begin end;
end.
)");
  auto r = check(dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  // Only the name declared nowhere is a problem.
  EXPECT_EQ(unresolved(r.err), std::vector<std::string>{"Cref unresolved 'TMissing'"}) << r.err;
  EXPECT_NE(r.err.find("--> U.pas:5:40: Cref unresolved 'TMissing'"), std::string::npos) << r.err;
  EXPECT_TRUE(r.err.ends_with("Error: 1 errors found.\n")) << r.err;
}

// A cref of 60,000 dotted names: reading and resolving it is linear in its length.
TEST_F(Program, HostileLongDottedCref) {
  std::string cref = "Seg";
  for (int i = 1; i < 60000; ++i)
    cref += ".Seg";
  write_project(
      dir_,
      "unit U;\ninterface\ntype\n  /// <summary><see cref=\"U." + cref +
          "\"/> <see cref=\"TFoo\"/></summary>\n  TFoo = class\n  end;\nimplementation\nend.\n");
  auto r = check(dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(unresolved(r.err), std::vector<std::string>{"Cref unresolved 'U." + cref + "'"});
  EXPECT_TRUE(r.err.ends_with("Error: 1 errors found.\n"))
      << r.err.substr(r.err.size() - std::min<size_t>(r.err.size(), 200));
}

// 500 classes, each derived from the one before and naming a member of the root and
// its own base: every lookup walks the chain once.
TEST_F(Program, HostileDeepInheritance) {
  constexpr int kDepth = 500;
  std::string text = "unit U;\ninterface\ntype\n  T0 = class\n    procedure Foo;\n  end;\n";
  auto name = [](int i) {
    std::string text = "T";
    text += std::to_string(i);
    return text;
  };
  for (int i = 1; i < kDepth; ++i) {
    text += "  /// <summary><see cref=\"Foo\"/> <see cref=\"" + name(i - 1) + "\"/></summary>\n";
    text += "  " + name(i) + " = class(" + name(i - 1) + ")\n  end;\n";
  }
  text += "  /// <summary><see cref=\"Missing\"/></summary>\n  TLast = class(" + name(kDepth - 1) +
          ")\n  end;\nimplementation\nprocedure T0.Foo; begin end;\nend.\n";
  write_project(dir_, text);
  auto r = check(dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(unresolved(r.err), std::vector<std::string>{"Cref unresolved 'Missing'"})
      << r.err.substr(0, 2000);
  EXPECT_TRUE(r.err.ends_with("Error: 1 errors found.\n"));
}

} // namespace
