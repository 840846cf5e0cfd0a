/*
 * Tests the command-line parser. It takes the arguments with the program name first and returns
 * either an Args, whose command is a record of the subcommand's options, or a ParseExit with a
 * status and the texts for out and err. Valid lines are compared as whole records, so an option
 * that disturbs an unrelated field fails as well. Requested help and the version end with status 0
 * and fill out; errors end with 2 and fill err.
 */
#include "quillstone/cli/parse.h"

#include <gtest/gtest.h>

namespace quillstone::cli {
namespace {

// Puts the program name first, as parse_args expects, then adds the words between spaces; runs of
// spaces give no empty words. There is no quoting, and backslashes pass through unchanged.
std::vector<std::string> split(std::string_view line) {
  std::vector<std::string> out{"quillstone"};
  size_t pos = 0;
  while (pos < line.size()) {
    size_t end = line.find(' ', pos);
    if (end == std::string_view::npos)
      end = line.size();
    if (end > pos)
      out.emplace_back(line.substr(pos, end - pos));
    pos = end + 1;
  }
  return out;
}

std::variant<Args, ParseExit> parse(std::string_view line) { return parse_args(split(line)); }

// For anything but a build this records a failure and returns a default BuildCmd, so the calling
// test goes on instead of ending in an exception.
BuildCmd build_cmd(std::string_view line) {
  auto r = parse(line);
  if (auto *exit = std::get_if<ParseExit>(&r)) {
    ADD_FAILURE() << line << ": " << exit->err;
    return {};
  }
  auto *cmd = std::get_if<BuildCmd>(&std::get<Args>(r).command);
  if (!cmd) {
    ADD_FAILURE() << line << ": not a build";
    return {};
  }
  return *cmd;
}

TEST(ParseArgs, CommandsAndTheirRecords) {
  struct Case {
    std::string_view line;
    Command expected;
  };
  BuildCmd b_manifest;
  b_manifest.manifest_path = "Api.qsproj";
  BuildCmd b_vvv;
  b_vvv.verbose = 3;
  BuildCmd b_v4;
  b_v4.verbose = 4;
  BuildCmd b_open;
  // The field has two layers: the outer optional tells that --open was given, the inner one which
  // format it named. Here the outer is set and the inner empty, which differs from a line without
  // --open.
  b_open.open = std::optional<OutputFormat>();
  BuildCmd b_open_chm;
  b_open_chm.open = std::optional(OutputFormat::Chm);
  // In `--open -f html` the word after --open is an option and not its value, so open stays
  // without a format and html goes to output_format.
  BuildCmd b_open_f;
  b_open_f.open = std::optional<OutputFormat>();
  b_open_f.output_format = OutputFormat::Html;
  BuildCmd b_jobs;
  b_jobs.jobs = 4;
  BuildCmd b_level;
  // The log record exists as soon as one of the two log options is given; the half that was not
  // given stays empty.
  b_level.log = LogOptions{std::nullopt, LogLevel::Debug};
  BuildCmd b_all;
  b_all.manifest_path = "a\\b.qsproj";
  b_all.output_format = OutputFormat::Chm;
  b_all.theme = Theme::Learn;
  b_all.jobs = 12;
  b_all.dry_run = true;
  b_all.allow = Lint::CrefUnresolved;
  b_all.quiet = true;
  b_all.log = LogOptions{"x.log", LogLevel::Trace};
  CheckCmd c_plain;
  CheckCmd c_opts;
  c_opts.manifest_path = "m.qsproj";
  c_opts.jobs = 2;
  c_opts.verbose = 2;
  c_opts.allow = Lint::CrefUnresolved;
  c_opts.log = LogOptions{"c.log", std::nullopt};
  ServerCmd s_v;
  s_v.verbose = 1;
  ServerCmd s_log;
  s_log.verbose = 1;
  s_log.log = LogOptions{"s.log", LogLevel::Error};

  // Each v counts, whether grouped or apart: `-vv -v -v` gives 4, and the parser sets no upper
  // limit at 3. `b` and `c` are short forms of build and check.
  const Case cases[] = {
      {"b --manifest-path Api.qsproj", b_manifest},
      {"build --manifest-path=Api.qsproj", b_manifest},
      {"build -vvv", b_vvv},
      {"build -vv -v -v", b_v4},
      {"build --open", b_open},
      {"build --open chm", b_open_chm},
      {"build --open -f html", b_open_f},
      {"build -j +4", b_jobs},
      {"build --jobs=4", b_jobs},
      {"build --log-level debug", b_level},
      {"build --manifest-path a\\b.qsproj -f chm --theme learn -j 12 --dry-run --allow "
       "cref_unresolved -q --log-file x.log --log-level trace",
       b_all},
      {"c", c_plain},
      {"check --manifest-path m.qsproj -j 2 -vv --allow cref_unresolved --log-file c.log", c_opts},
      {"open -f chm", OpenCmd{std::nullopt, OutputFormat::Chm}},
      {"open --manifest-path p.qsproj --output-format html",
       OpenCmd{"p.qsproj", OutputFormat::Html}},
      {"server -v", s_v},
      {"server -v --log-file s.log --log-level error", s_log},
  };
  for (const auto &c : cases) {
    auto r = parse(c.line);
    auto *args = std::get_if<Args>(&r);
    // The streamed text is evaluated only if the assertion fails, which is when the variant does
    // hold a ParseExit.
    ASSERT_NE(args, nullptr) << c.line << ": " << std::get<ParseExit>(r).err;
    EXPECT_EQ(args->command, c.expected) << c.line << "\n got " << describe(*args);
  }
}

TEST(ParseArgs, CommandLineErrorsEndWithStatus2) {
  // Rules behind these lines: value names are case-sensitive, -q excludes -v in either order, an
  // option with a value may be given once, log options follow the subcommand, and open accepts no
  // --log-file. A project file as first argument is refused unless the rest has the legacy form.
  const std::string_view cases[] = {
      "build -q -v",
      "check -v -q",
      "build -f HTML",
      "build --theme Learn",
      "build --open pdf",
      "build -j 0",
      "build -j",
      "build -j=",
      "build -j -3",
      "build -j 4x",
      "build -j 99999999999999999999999",
      "build --manifest-path a --manifest-path b",
      "build -j 1 -j 2",
      "open",
      "open -f",
      "--log-file x.log build",
      "open --log-file x.log -f html",
      "server -q",
      "build --allow everything",
      "build --log-level verbose",
      "frobnicate",
      "Api.qsproj",
      "Api.qsproj /docs",
      "Api.dproj /doc",
      "build --version",
  };
  for (std::string_view line : cases) {
    auto r = parse(line);
    auto *exit = std::get_if<ParseExit>(&r);
    ASSERT_NE(exit, nullptr) << line << " parsed";
    EXPECT_EQ(exit->status, 2) << line;
    EXPECT_TRUE(exit->out.empty()) << line;
    EXPECT_TRUE(exit->err.starts_with("error: ")) << line << ": " << exit->err;
  }
  // The job count's message names the number parser's complaint.
  EXPECT_NE(std::get<ParseExit>(parse("build -j 0")).err.find("number would be zero"),
            std::string::npos);
  EXPECT_NE(std::get<ParseExit>(parse("build -f HTML")).err.find("[possible values: html, chm]"),
            std::string::npos);
}

TEST(ParseArgs, ErrorsSayWhatToGive) {
  struct Case {
    std::string_view line, message;
  };
  const Case cases[] = {
      // The classic theme goes by its value-list name.
      {"build --theme classic", "error: --theme: invalid value 'classic' [possible values: legacy, "
                                "learn] (the classic theme is 'legacy')\n"},
      {"build --theme Learn", "error: --theme: invalid value 'Learn' [possible values: legacy, "
                              "learn] (the classic theme is 'legacy')\n"},
      // `open` keeps its required format, and names the formats there are.
      {"open", "error: --output-format is required [possible values: html, chm]\n"},
      {"open --manifest-path Api.qsproj",
       "error: --output-format is required [possible values: html, chm]\n"},
      // Other value lists have no note.
      {"build -f pdf",
       "error: --output-format: invalid value 'pdf' [possible values: html, chm]\n"},
  };
  for (const auto &c : cases) {
    auto r = parse(c.line);
    auto *exit = std::get_if<ParseExit>(&r);
    ASSERT_NE(exit, nullptr) << c.line << " parsed";
    EXPECT_EQ(exit->status, 2) << c.line;
    // Only the start is compared, so further text may follow the message.
    EXPECT_TRUE(exit->err.starts_with(c.message)) << c.line << ": " << exit->err;
  }
}

TEST(ParseArgs, HelpAndVersion) {
  // std::get throws if the line parsed to an Args after all, so the calls in this test also check
  // that the parser chose to exit.
  auto version = std::get<ParseExit>(parse("--version"));
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "quillstone 6.2.0.1027\n");
  EXPECT_EQ(std::get<ParseExit>(parse("-V")).out, version.out);

  auto help = std::get<ParseExit>(parse("--help"));
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.err.empty());
  EXPECT_TRUE(help.out.starts_with("Quillstone\n\nGenerate documentation from Delphi projects.\n"));
  for (std::string_view shown : {"build", "check", "open", "help", "--version"})
    EXPECT_NE(help.out.find(shown), std::string::npos) << shown;
  // The server command and the short forms b and c work but must not show up in the help. The
  // spaces and the comma in the patterns keep them from matching inside other words: `  b ` does
  // not match `  build`.
  for (std::string_view hidden : {"server", "  b ", "  c ", "b,", "Run Quillstone"})
    EXPECT_EQ(help.out.find(hidden), std::string::npos) << hidden << " in\n" << help.out;

  // -h and --help open with different titles.
  auto short_help = std::get<ParseExit>(parse("-h"));
  EXPECT_TRUE(short_help.out.starts_with("Quillstone CLI and Server\n")) << short_help.out;

  auto build_help = std::get<ParseExit>(parse("build --help"));
  EXPECT_EQ(build_help.status, 0);
  for (std::string_view shown :
       {"--manifest-path PATH", "-f,--output-format FMT", "--open [FMT]",
        "Number of parallel jobs, defaults to number of CPUs", "--log-level LEVEL"})
    EXPECT_NE(build_help.out.find(shown), std::string::npos) << shown << " in\n" << build_help.out;

  auto help_sub = std::get<ParseExit>(parse("help check"));
  EXPECT_EQ(help_sub.status, 0);
  EXPECT_NE(help_sub.out.find("Check documentation for Delphi projects"), std::string::npos);

  // A bare program name is an error and not a request for help, so the usage text goes to err with
  // status 2.
  auto empty = std::get<ParseExit>(parse_args(std::vector<std::string>{"quillstone"}));
  EXPECT_EQ(empty.status, 2);
  EXPECT_TRUE(empty.out.empty());
  EXPECT_NE(empty.err.find("Usage:"), std::string::npos);
}

TEST(ParseArgs, ColoursOnlyWhenAsked) {
  // The two flags of HelpColors are independent: the first colours the help in out, the second the
  // message in err. With both off, no escape character may appear.
  auto plain = std::get<ParseExit>(parse_args(split("build -f HTML"), {}));
  EXPECT_EQ(plain.err.find('\x1b'), std::string::npos);
  auto colored = std::get<ParseExit>(parse_args(split("build -f HTML"), HelpColors{false, true}));
  EXPECT_NE(colored.err.find("\x1b[1;31merror:"), std::string::npos) << colored.err;
  EXPECT_NE(colored.err.find("\x1b[1;4;36mhtml"), std::string::npos) << colored.err;
  auto help = std::get<ParseExit>(parse_args(split("--help"), HelpColors{true, false}));
  EXPECT_NE(help.out.find("\x1b[1;32mUsage:"), std::string::npos) << help.out;
}

TEST(ParseJobCount, Rules) {
  struct Case {
    std::string_view text;
    std::expected<size_t, CountError> expected;
  };
  // 18446744073709551615 is the largest 64-bit value and still fits; one more is TooLarge. A lone
  // plus is an invalid digit, while empty text has an error of its own. Spaces are not trimmed
  // here, though jobs_from_env accepts them around its value.
  const Case cases[] = {
      {"1", 1},
      {"+16", 16},
      {"18446744073709551615", 18446744073709551615ull},
      {"18446744073709551616", std::unexpected(CountError::TooLarge)},
      {"0", std::unexpected(CountError::Zero)},
      {"+000", std::unexpected(CountError::Zero)},
      {"", std::unexpected(CountError::Empty)},
      {"+", std::unexpected(CountError::InvalidDigit)},
      {"-1", std::unexpected(CountError::InvalidDigit)},
      {" 4", std::unexpected(CountError::InvalidDigit)},
      {"six", std::unexpected(CountError::InvalidDigit)},
  };
  for (const auto &c : cases)
    EXPECT_EQ(parse_job_count(c.text), c.expected) << c.text;
}

TEST(DescribeArgs, ShowsRecordAndMembers) {
  // --open without a format has to show as Some(None), which keeps both layers of the field
  // visible, and -vv as the number 2.
  BuildCmd cmd = build_cmd("build --manifest-path a.qsproj --open -vv");
  EXPECT_EQ(
      describe(Args{cmd}),
      "Args { command: Build(BuildCmd { manifest_path: Some(\"a.qsproj\"), output_format: None, "
      "theme: None, jobs: None, dry_run: false, open: Some(None), allow: None, quiet: false, "
      "verbose: 2, log: None }) }");
}

} // namespace
} // namespace quillstone::cli
