/*
 * Renders a parsed command line as one line of nested text. `describe` visits the command variant,
 * the matching overload of `Describe` fills a fixed template, and `opt` turns optional fields into
 * "Some(...)" or "None", with a small printer for the value inside.
 */
#include "quillstone/cli/args.h"

#include <fmt/format.h>

#include "support/debug_quoted.h"

namespace quillstone::cli {
namespace {

// `show` runs only when a value is present. Calls can nest: an `open` that is given without a
// format prints "Some(None)", while an absent one prints "None".
template <class T, class F> std::string opt(const std::optional<T> &v, F &&show) {
  return v ? "Some(" + show(*v) + ")" : "None";
}

std::string text_opt(const std::optional<std::string> &v) { return opt(v, kestrine::debug_quoted); }

std::string format_name(OutputFormat f) { return std::string(manifest::name(f)); }

std::string level_text(LogLevel l) {
  switch (l) {
  case LogLevel::Error: return "Error";
  case LogLevel::Warn: return "Warn";
  case LogLevel::Info: return "Info";
  case LogLevel::Debug: return "Debug";
  case LogLevel::Trace: return "Trace";
  }
  // Reached only by a value outside the cases above, since each of them returns.
  return "Info";
}

std::string log_text(const std::optional<LogOptions> &log) {
  return opt(log, [](const LogOptions &o) {
    return fmt::format("LogOptions {{ log_file: {}, log_level: {} }}", text_opt(o.log_file),
                       opt(o.log_level, level_text));
  });
}

std::string count_text(size_t n) { return std::to_string(n); }
// The argument is not read, so the text is right only while `Lint` has this single value.
std::string lint_text(Lint) { return "CrefUnresolved"; }
std::string theme_text(Theme t) { return std::string(manifest::name(t)); }

// `std::visit` needs a call that fits each alternative of the command, so a new command needs its
// overload here. Doubled braces in the templates are fmt's escape for a literal brace.
struct Describe {
  std::string operator()(const BuildCmd &c) const {
    return fmt::format(
        "Build(BuildCmd {{ manifest_path: {}, output_format: {}, theme: {}, jobs: {}, dry_run: {}, "
        "open: {}, allow: {}, quiet: {}, verbose: {}, log: {} }})",
        text_opt(c.manifest_path), opt(c.output_format, format_name), opt(c.theme, theme_text),
        opt(c.jobs, count_text), c.dry_run,
        opt(c.open, [](const std::optional<OutputFormat> &f) { return opt(f, format_name); }),
        opt(c.allow, lint_text), c.quiet, c.verbose, log_text(c.log));
  }
  std::string operator()(const CheckCmd &c) const {
    return fmt::format("Check(CheckCmd {{ manifest_path: {}, jobs: {}, allow: {}, quiet: {}, "
                       "verbose: {}, log: {} }})",
                       text_opt(c.manifest_path), opt(c.jobs, count_text), opt(c.allow, lint_text),
                       c.quiet, c.verbose, log_text(c.log));
  }
  std::string operator()(const OpenCmd &c) const {
    return fmt::format("Open(OpenCmd {{ manifest_path: {}, output_format: {} }})",
                       text_opt(c.manifest_path), format_name(c.output_format));
  }
  std::string operator()(const ServerCmd &c) const {
    return fmt::format("Server(ServerCmd {{ log: {}, verbose: {} }})", log_text(c.log), c.verbose);
  }
};

} // namespace

std::string describe(const Args &args) {
  return "Args { command: " + std::visit(Describe{}, args.command) + " }";
}

} // namespace quillstone::cli
