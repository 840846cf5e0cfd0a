// Runs the built `quillstone` and checks what a user sees: streams and exit statuses.
#include <fstream>

#include <gtest/gtest.h>

#include "run_program.h"

namespace {

using namespace quillstone::testing;

// Output that was asked for goes to standard output with status 0; a call the program cannot parse
// leaves standard output empty and ends with status 2.
TEST_F(Program, VersionHelpAndNoArguments) {
  auto version = run({"--version"}, dir_);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "quillstone 6.2.0.1027\n");
  EXPECT_EQ(version.err, "");

  auto none = run({}, dir_);
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.out, "");
  EXPECT_NE(none.err.find("Usage: quillstone"), std::string::npos) << none.err;

  auto help = run({"help"}, dir_);
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Generate documentation from Delphi projects."), std::string::npos);

  // Quiet and verbose exclude each other, so the pair counts as a usage error (2), not as a failed
  // build (1).
  auto bad = run({"build", "-q", "-v"}, dir_);
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.out, "");
}

// The manifest opens and is well-formed but has no `Title`, so the failure comes from loading it.
// The `logs` folder does not exist beforehand, and the backslash in the option must work as a
// folder separator for the log to be found below.
TEST_F(Program, FailingSubcommandPrintsOneReportAndLogsIt) {
  std::ofstream(dir_ / "Api.qsproj") << "<Project Version=\"1\"/>";
  auto r = run({"build", "--log-file", "logs\\run.log", "--log-level", "debug"}, dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  std::string report = "Failed to load manifest file `" + fs::canonical(dir_).string() +
                       "/Api.qsproj`\n\nCaused by:\n    missing field `Title`";
  EXPECT_EQ(r.err, "Error: " + report + "\n");
  std::string log = slurp(dir_ / "logs" / "run.log");
  // The last event of the run is the debug event with the same report.
  size_t last = log.rfind(" DEBUG quillstone: ");
  // Stop here when nothing was found: `npos + 19` wraps round to 18, and the next check would
  // compare an unrelated piece of the log.
  ASSERT_NE(last, std::string::npos) << log;
  // The searched text is 19 characters long, so the rest of the log from there must be exactly the
  // report, with no event after it.
  EXPECT_EQ(log.substr(last + 19), report + "\n");
  EXPECT_NE(log.find("DEBUG quillstone::cli: Args { command: Build(BuildCmd {"), std::string::npos)
      << log;
}

// A project file followed by `/doc`, without a subcommand, is the legacy form. The folder is
// empty, so it gets as far as reading the manifest and fails with status 1 instead of 2.
TEST_F(Program, LegacyFormLogsAtInfoOrQuietly) {
  auto missing = run({"Api.qsproj", "/doc"}, dir_);
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(missing.err.starts_with("Error: Failed to read manifest file '")) << missing.err;

  auto verbose = run({"-vv", "x"}, dir_); // not legacy: an ordinary parse error
  EXPECT_EQ(verbose.status, 2);
}

TEST_F(Program, VerboseShowsParsedArgumentsOnStderr) {
  auto r = run({"check", "-vv", "--manifest-path", QUILLSTONE_SAMPLE}, dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  // On standard error the level is followed directly by the message; the log file also names the
  // target, as in `DEBUG quillstone::cli: Args`.
  EXPECT_NE(r.err.find("DEBUG Args { command: Check(CheckCmd { manifest_path: Some("),
            std::string::npos)
      << r.err;
  EXPECT_NE(
      r.err.find("DEBUG DocProject { manifest_version: \"1.0\", title: \"Acme Geometry Library\""),
      std::string::npos)
      << r.err;
  EXPECT_TRUE(r.err.ends_with("Error: 4 errors found.\n")) << r.err;
}

TEST_F(Program, CheckOfTheSampleShowsItsProblemsAndFails) {
  // Only `dir_` is made canonical, because `fs::canonical` fails on a path that does not exist and
  // `copy_sample` has yet to create `sample`.
  fs::path sample = fs::canonical(dir_) / "sample";
  copy_sample(sample, {});
  std::string dir = sample.string();
  auto r = run({"check", "--manifest-path", dir + "/Sample.qsproj"}, dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, sample_check_err(dir));

  // Quiet: the problems alone, then the count.
  auto quiet = run({"c", "-q", "--manifest-path", dir + "/Sample.qsproj"}, dir_);
  EXPECT_EQ(quiet.status, 1);
  EXPECT_EQ(quiet.out, "");
  size_t warnings = 0;
  // Searching again from `at + 1` steps past the last match. Two problems, each found in both
  // projects, give 4.
  for (size_t at = quiet.err.find("Warning: Bad XML"); at != std::string::npos;
       at = quiet.err.find("Warning: Bad XML", at + 1))
    ++warnings;
  EXPECT_EQ(warnings, 4u);
  EXPECT_EQ(quiet.err.find("Checking"), std::string::npos);
  EXPECT_TRUE(quiet.err.ends_with("\nError: 4 errors found.\n")) << quiet.err;
}

TEST_F(Program, CheckOfAMendedSampleFinishes) {
  fs::path sample = fs::canonical(dir_) / "sample";
  copy_sample(sample, kMended);
  std::string dir = sample.string();
  // Found in the current folder, as the user runs it.
  auto r = run({"check"}, sample);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // The elapsed time is cut out, so "in 3 seconds" becomes "in " before the line end.
  EXPECT_EQ(without_elapsed(r.err), "    Checking " + dir + "/Sample.qsproj\n" +
                                        "     Parsing AcmeCore (" + dir + "/AcmeCore.dpk)\n" +
                                        "     Parsing SampleApp (" + dir + "/SampleApp.dpr)\n" +
                                        "    Finished checking 'Acme Geometry Library' in \n");
  auto quiet = run({"check", "-q", "-j", "3"}, sample);
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.out + quiet.err, "");
}

TEST_F(Program, CheckAllowsUnresolvedCrefsWhenAsked) {
  fs::path sample = fs::canonical(dir_) / "sample";
  // The first edit mends only the end tag. The unresolved cref stays and is found once per
  // project, hence 2 errors.
  copy_sample(sample, {kMended[0]});
  auto counted = run({"check", "-q"}, sample);
  EXPECT_EQ(counted.status, 1);
  EXPECT_TRUE(counted.err.ends_with("Error: 2 errors found.\n")) << counted.err;
  auto allowed = run({"check", "-q", "--allow", "cref_unresolved"}, sample);
  EXPECT_EQ(allowed.status, 0) << allowed.err;
  EXPECT_EQ(allowed.err, "");
}

TEST_F(Program, CheckFailsWithoutAProjectOrWithAMissingSource) {
  auto none = run({"check"}, dir_);
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err, "Error: No qsproj file found in current dir\n");

  fs::path sample = fs::canonical(dir_) / "sample";
  // The other source, AcmeCore, still exists, yet no "Parsing" line is expected: the missing file
  // must be noticed before the first project is parsed.
  copy_sample(sample, {{"Sample.qsproj", "<Source>SampleApp.dpr", "<Source>Gone.dpr"}});
  auto missing = run({"check"}, sample);
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "    Checking " + sample.string() +
                             "/Sample.qsproj\nError: File not found: " + sample.string() +
                             "/Gone.dpr\n");
}

// Standard input is /dev/null and `run` gets no deadline, so the test needs the server to end by
// itself.
TEST_F(Program, ServerWritesNothingToStdout) {
  auto r = run({"server", "-v"}, dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
}

} // namespace
