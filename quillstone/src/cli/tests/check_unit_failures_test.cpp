// `check` of a project whose listed units cannot be read or do not parse: each is a
// warning naming the file and the reason (or the first syntax error), and each counts in
// the closing line.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <regex>

#include <gtest/gtest.h>

#include "run_program.h"

namespace {

using namespace quillstone::testing;

// A documentation project beside `dir` that checks the one program `App.dpr`: the
// bundled sample's settings with its sources replaced.
void write_project(const fs::path &dir) {
  std::string text = slurp(QUILLSTONE_SAMPLE);
  text = std::regex_replace(text, std::regex("<Sources>[^]*</Sources>"),
                            "<Sources><Source>App.dpr</Source></Sources>");
  std::ofstream(dir / "Doc.qsproj", std::ios::binary) << text;
}

TEST_F(Program, CheckReportsListedUnitsThatCannotBeReadOrParsed) {
  fs::path dir = fs::canonical(dir_);
  fs::create_directories(dir / "Src" / "Folder.pas");
  std::ofstream(dir / "Src" / "Good.pas")
      << "unit Good;\ninterface\n/// <summary>Fine</sumary>\nprocedure P;\n"
         "implementation\nprocedure P; begin end;\nend.\n";
  std::ofstream(dir / "Src" / "Broken.pas")
      << "unit Broken;\ninterface\ntype\n  T = class\n    procedure ;\n"
         "  end;\nimplementation\nend.\n";
  ASSERT_EQ(::mkfifo((dir / "Src" / "Pipe.pas").c_str(), 0644),
            0); // opened for reading, it would wait
  std::ofstream(dir / "Src" / "Locked.pas") << "unit Locked;\ninterface\nimplementation\nend.\n";
  fs::permissions(dir / "Src" / "Locked.pas", fs::perms::none);
  const bool locked_is_unreadable = ::geteuid() != 0; // root reads it all the same

  std::ofstream(dir / "App.dpr") << "program App;\nuses\n"
                                    "  Good in 'Src\\Good.pas',\n"
                                    "  Missing in 'Src\\Missing.pas',\n"
                                    "  Folder in 'Src\\Folder.pas',\n"
                                    "  Broken in 'Src\\Broken.pas',\n"
                                    "  Pipe in 'Src\\Pipe.pas',\n"
                                    "  Locked in 'Src\\Locked.pas';\n"
                                    "begin\nend.\n";
  write_project(dir);

  auto r = run({"check", "-q"}, dir);
  std::string src = (dir / "Src").string();
  std::string expected =
      "Warning: Bad XML documentation comment\n"
      "--> Good.pas:3:18: Mismatched end tag: expected </summary>, found </sumary>\n"
      "Warning: Unit 'Missing' cannot be read\n"
      "--> " +
      src +
      "/Missing.pas: No such file or directory\n"
      "Warning: Unit 'Folder' cannot be read\n"
      "--> " +
      src +
      "/Folder.pas: Is a directory\n"
      "Warning: Unit 'Broken' does not parse\n"
      "--> Broken.pas:5:15: E2029 Identifier expected but ';' found\n"
      "Warning: Unit 'Pipe' cannot be read\n"
      "--> " +
      src + "/Pipe.pas: not a regular file\n";
  if (locked_is_unreadable)
    expected += "Warning: Unit 'Locked' cannot be read\n"
                "--> " +
                src + "/Locked.pas: Permission denied\n";
  expected += locked_is_unreadable ? "Error: 6 errors found.\n" : "Error: 5 errors found.\n";
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, expected);
  fs::permissions(dir / "Src" / "Locked.pas", fs::perms::owner_all);
}

TEST_F(Program, CheckOfAProjectWhoseOnlyUnitIsMissingDoesNotFinish) {
  fs::path dir = fs::canonical(dir_);
  std::ofstream(dir / "App.dpr")
      << "program App;\nuses\n  Gone in '..\\Elsewhere\\Gone.pas';\nbegin\nend.\n";
  write_project(dir);
  auto r = run({"check"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.find("Finished"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Warning: Unit 'Gone' cannot be read\n--> " + dir.parent_path().string() +
                       "/Elsewhere/Gone.pas: No such file or directory\n"),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(r.err.ends_with("Error: 1 errors found.\n")) << r.err;
}

} // namespace
