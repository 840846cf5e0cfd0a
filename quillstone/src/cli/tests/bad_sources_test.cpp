// A `Source` that names no program, package or library file, or one that cannot be read,
// fails the check with one line naming it: the check never ends with "Finished" having
// analysed nothing.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "run_program.h"

namespace {

using namespace quillstone::testing;

void write(const fs::path &path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A documentation project in `dir` with the one `Source` text `source`.
void write_project(const fs::path &dir, std::string_view source) {
  write(dir / "Docs.qsproj",
        "<Project Version=\"1.0\"><Title>T</Title><FileNamePolicy>0</FileNamePolicy>"
        "<CompilerVersion>27</CompilerVersion><TargetPlatform>0</TargetPlatform>"
        "<Sources><Source>" +
            std::string(source) +
            "</Source></Sources>"
            "<Outputs><Output "
            "Type=\"HTML\"><Active>true</Active><OutputDirectory>Out</OutputDirectory></Output>"
            "</Outputs></Project>");
}

struct Case {
  std::string source;                         // the `Source` text
  std::function<void(const fs::path &)> make; // lays out what it names in the folder
  std::string error; // the error line, "{}" standing for the file's path; empty when accepted
};

TEST_F(Program, SourcesThatAreNoMainFileAreErrorsNamingThem) {
  const std::string kNot = "Not a program, package or library file: {} ";
  const std::string kExtension = kNot + "(expected a .dpr, .dpk or .dpkw file)";
  const std::vector<Case> cases = {
      {"App.dproj", [](const fs::path &d) { write(d / "App.dproj", "<Project/>"); }, kExtension},
      {"All.groupproj", [](const fs::path &d) { write(d / "All.groupproj", "<Project/>"); },
       kExtension},
      {"Unit1.pas",
       [](const fs::path &d) {
         write(d / "Unit1.pas", "unit Unit1; interface implementation end.");
       },
       kExtension},
      {"Notes.txt", [](const fs::path &d) { write(d / "Notes.txt", ""); }, kExtension},
      {"Src", [](const fs::path &d) { fs::create_directory(d / "Src"); }, kNot + "(a folder)"},
      {"Src.dpr", [](const fs::path &d) { fs::create_directory(d / "Src.dpr"); },
       kNot + "(a folder)"},
      {"Pipe.dpr",
       [](const fs::path &d) { ASSERT_EQ(::mkfifo((d / "Pipe.dpr").c_str(), 0644), 0); },
       kNot + "(not a regular file)"},
      {"Empty.dpr", [](const fs::path &d) { write(d / "Empty.dpr", " \r\n\t"); },
       kNot + "(the file is empty)"},
      {"Notes.dpr",
       [](const fs::path &d) {
         write(d / "Notes.dpr", "// nothing\n{ but comments }\n(* here *)");
       },
       kNot + "(it holds no program, package or library heading)"},
      {"Unit1.dpr",
       [](const fs::path &d) {
         write(d / "Unit1.dpr", "{$R *.res}\nunit Unit1; interface implementation end.");
       },
       kNot + "(it begins with 'unit', not 'program' or 'library')"},
      {"App.dpk", [](const fs::path &d) { write(d / "App.dpk", "program App; begin end."); },
       kNot + "(it begins with 'program', not 'package')"},
      {"Long.dpr", [](const fs::path &d) { write(d / "Long.dpr", std::string(50, 'x') + " y;"); },
       kNot + "(it begins with '" + std::string(40, 'x') + "...', not 'program' or 'library')"},
      {"Del.dpr", [](const fs::path &d) { write(d / "Del.dpr", "\x7Fprogram Del; begin end."); },
       kNot + "(it begins with '\\x7F', not 'program' or 'library')"},
      // Larger than any file the database reads; sparse, so it costs no disk.
      {"Huge.dpr",
       [](const fs::path &d) {
         write(d / "Huge.dpr", "");
         fs::resize_file(d / "Huge.dpr", uintmax_t{1} << 31);
       },
       "Cannot read file: {} (the file has 2147483648 bytes, more than the limit of 2147483647)"},
      // Accepted: the heading in any case after a byte-order mark and a comment, a
      // package, and a heading that an include file may hold.
      {"Lib.dpr",
       [](const fs::path &d) {
         write(d / "Lib.dpr", "\xEF\xBB\xBF{ x }\nLIBRARY Lib; begin end.");
       },
       ""},
      {"Pkg.DPK", [](const fs::path &d) { write(d / "Pkg.DPK", "package Pkg; end."); }, ""},
      {"Inc.dpr",
       [](const fs::path &d) {
         write(d / "Inc.dpr", "{$I Head.inc}\nbegin end.");
         write(d / "Head.inc", "program Inc;");
       },
       ""},
  };
  for (const Case &c : cases) {
    fs::path dir = fs::canonical(dir_) / ("case_" + c.source);
    fs::create_directories(dir);
    c.make(dir);
    write_project(dir, c.source);
    auto r = run({"check", "-q"}, dir);
    if (c.error.empty()) {
      EXPECT_EQ(r.status, 0) << c.source << ": " << r.err;
      EXPECT_EQ(r.err, "") << c.source;
    } else {
      std::string error = c.error;
      error.replace(error.find("{}"), 2, (dir / c.source).string());
      EXPECT_EQ(r.status, 1) << c.source;
      EXPECT_EQ(r.err, "Error: " + error + "\n") << c.source;
    }
    EXPECT_EQ(r.out, "") << c.source;
  }
}

TEST_F(Program, ABadSecondSourceFailsTheWholeCheck) {
  fs::path dir = fs::canonical(dir_);
  write(dir / "App.dpr", "program App; begin end.");
  write(dir / "App.dproj", "<Project/>");
  write_project(dir, "App.dpr</Source><Source>App.dproj");
  auto r = run({"check"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "    Checking " + (dir / "Docs.qsproj").string() +
                       "\nError: Not a program, package or library file: " +
                       (dir / "App.dproj").string() + " (expected a .dpr, .dpk or .dpkw file)\n");
}

} // namespace
