// The command-line parser of `quillstone`: subcommands, options, value lists, help.
//
//   parse_args({"quillstone", "b", "-vvv"})       -> Args{BuildCmd{verbose = 3}}
//   parse_args({"quillstone", "build", "-q", "-v"}) -> ParseExit{2, "", "error: ..."}
//   parse_args({"quillstone", "--version"})        -> ParseExit{0, "quillstone 6.2.0.1027\n", ""}
//
// The parser never prints or exits itself: a help or version request and every
// command-line error come back as the text to print and the exit status, so `main`
// (and tests) decide what to do with them.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "quillstone/cli/args.h"

namespace quillstone::cli {

/// The program's name and version as `--version` shows them.
inline constexpr std::string_view kProgramName = "quillstone";
inline constexpr std::string_view kProductVersion = QS_PRODUCT_VERSION;

/// The parse ended the run: print `out` to stdout and `err` to stderr, exit with `status`.
struct ParseExit {
  int status = 0;  // 0 for help and version, 2 for errors
  std::string out; // help or version text
  std::string err; // error message, or the help shown as an error
};

/// Whether help (on stdout) and error (on stderr) texts are styled with colours.
struct HelpColors {
  bool out = false;
  bool err = false;
};

/// Parses `argv` (the program name first). Command-line errors give status 2; an empty
/// command line gives the help as an error, status 2.
std::variant<Args, ParseExit> parse_args(std::span<const std::string> argv, HelpColors colors = {});

/// Why a text is not a job count.
enum class CountError : unsigned char { Empty, InvalidDigit, TooLarge, Zero };

/// "cannot parse integer from empty string", "invalid digit found in string", "number
/// too large to fit in target type", "number would be zero for non-zero type".
std::string_view message(CountError error);

/// Parses a job count: decimal digits with an optional leading "+", at least 1, fitting
/// in a machine word.
std::expected<size_t, CountError> parse_job_count(std::string_view text);

} // namespace quillstone::cli
