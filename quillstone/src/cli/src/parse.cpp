/*
 * Defines the command line on top of CLI11 and turns the arguments into either a typed command or
 * an exit code with text for stdout and stderr. CommandLine registers the subcommands, whose
 * options write raw text into one Values object each. Validators reject bad values while CLI11
 * parses, so the later conversions from text to enums and numbers can assume good input. Help,
 * version requests and errors arrive as exceptions from CLI11 and become a ParseExit.
 * HelpFormatter and Painter shape and colour the output, and parse_args wraps it all in one call.
 */
#include "quillstone/cli/parse.h"

#include <algorithm>
#include <limits>
#include <sstream>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

namespace quillstone::cli {
namespace {

constexpr std::string_view kShortAbout = "Quillstone CLI and Server";
constexpr std::string_view kLongAbout =
    "Quillstone\n\nGenerate documentation from Delphi projects.";

// Help and error styles as ANSI select-graphic-rendition codes.
constexpr std::string_view kHeaderStyle = "1;32";
constexpr std::string_view kLiteralStyle = "96";
constexpr std::string_view kPlaceholderStyle = "36";
constexpr std::string_view kErrorStyle = "1;31";
constexpr std::string_view kValidStyle = "1;4;36";
constexpr std::string_view kInvalidStyle = "1;31";

constexpr std::string_view kVerboseHelp = "Print verbose information (-v, -vv, -vvv)";
constexpr std::string_view kManifestHelp = "Path to the project file (.qsproj)";
constexpr std::string_view kJobsHelp = "Number of parallel jobs, defaults to number of CPUs";

// Without `on` the text passes through unchanged, so callers can paint everywhere and leave the
// choice of colour to whoever made the Painter.
struct Painter {
  bool on = false;
  std::string paint(std::string_view text, std::string_view style) const {
    if (!on)
      return std::string(text);
    return fmt::format("\x1b[{}m{}\x1b[0m", style, text);
  }
};

// Appends `name` padded to `width` visible columns, then the description.
void append_entry(std::string &out, const std::string &plain, const std::string &painted,
                  const std::string &description, size_t width) {
  out += "  ";
  out += painted;
  if (!description.empty()) {
    // Widths are measured on `plain`, because the escape codes in `painted` take up no columns. At
    // width 30 a name of 11 characters gets 17 blanks, which with the indent of 2 starts the
    // description at column 30. A name of 28 or more leaves no gap, so its description moves to
    // the next line.
    if (plain.size() + 2 >= width) {
      out += '\n';
      out.append(width, ' ');
    } else {
      out.append(width - plain.size() - 2, ' ');
    }
    // Further lines of the description keep the column.
    for (char c : description) {
      out += c;
      if (c == '\n')
        out.append(width, ' ');
    }
  }
  out += '\n';
}

// Help layout: value names as placeholders, no aliases of subcommands, styled headers.
class HelpFormatter : public CLI::Formatter {
public:
  // The column width set here is what make_option and make_subcommand pass to append_entry as
  // `column_width_`.
  explicit HelpFormatter(Painter painter) : painter_(painter) { column_width(30); }

  std::string make_group(std::string group, bool is_positional,
                         std::vector<const CLI::Option *> opts) const override {
    std::string out = "\n" + painter_.paint(group + ":", kHeaderStyle) + "\n";
    for (const CLI::Option *opt : opts)
      out += make_option(opt, is_positional);
    return out;
  }

  // Builds the entry twice in step, once plain for measuring and once painted for printing.
  // Whatever is added to one must be added to the other, or the description column shifts.
  std::string make_option(const CLI::Option *opt, bool is_positional) const override {
    std::string names = is_positional ? opt->get_name(true, false) : opt->get_name(false, true);
    std::string plain = names;
    std::string painted = painter_.paint(names, kLiteralStyle);
    if (!is_positional && opt->get_type_size() != 0 && !opt->get_type_name().empty()) {
      // A minimum of 0 means the option may stand without its value, which the brackets show:
      // `--open [FMT]` but `--jobs N`.
      std::string value =
          opt->get_expected_min() == 0 ? "[" + opt->get_type_name() + "]" : opt->get_type_name();
      plain += " " + value;
      painted += " " + painter_.paint(value, kPlaceholderStyle);
    }
    if (opt->get_required()) {
      plain += " (required)";
      painted += " (required)";
    }
    std::string out;
    append_entry(out, plain, painted, opt->get_description(), column_width_);
    return out;
  }

  std::string make_subcommand(const CLI::App *sub) const override {
    std::string out;
    append_entry(out, sub->get_name(), painter_.paint(sub->get_name(), kLiteralStyle),
                 sub->get_description(), column_width_);
    return out;
  }

  std::string make_subcommands(const CLI::App *app, CLI::AppFormatMode) const override {
    std::string out;
    // An empty group marks a hidden subcommand; this filter is what keeps `server` out of the
    // list.
    auto shown = app->get_subcommands(
        [](const CLI::App *sub) { return !sub->get_group().empty() && !sub->get_name().empty(); });
    if (shown.empty())
      return out;
    out += "\n" + painter_.paint("Subcommands:", kHeaderStyle) + "\n";
    for (const CLI::App *sub : shown)
      out += make_subcommand(sub);
    return out;
  }

  std::string make_usage(const CLI::App *app, std::string name) const override {
    std::string out =
        painter_.paint("Usage:", kHeaderStyle) + " " + painter_.paint(name, kLiteralStyle);
    // The markers appear only for what the app really has. The top level requires a subcommand and
    // so shows `<SUBCOMMAND>`, whereas `build` has none of its own and ends after `[OPTIONS]`.
    if (!app->get_options([](const CLI::Option *o) { return o->nonpositional(); }).empty())
      out += " " + painter_.paint("[OPTIONS]", kPlaceholderStyle);
    for (const CLI::Option *o :
         app->get_options([](const CLI::Option *o) { return o->get_positional(); }))
      out += " " + painter_.paint("[" + o->get_name(true, false) + "]", kPlaceholderStyle);
    if (!app->get_subcommands([](const CLI::App *s) { return !s->get_name().empty(); }).empty())
      out += " " +
             painter_.paint(app->get_require_subcommand_min() > 0 ? "<SUBCOMMAND>" : "[SUBCOMMAND]",
                            kPlaceholderStyle);
    return out + "\n";
  }

  std::string make_description(const CLI::App *app) const override {
    std::string desc = app->get_description();
    // An empty description stays empty, so no blank lines open the help.
    return desc.empty() ? desc : desc + "\n\n";
  }

private:
  Painter painter_;
};

// The values of an output format, in the order of their help.
const std::vector<std::string> kFormats = {"html", "chm"};
constexpr std::string_view kThemeNote = "the classic theme is 'legacy'";

// "[possible values: a, b]" with the values styled as valid ones.
std::string possible_values(const std::vector<std::string> &values, Painter err) {
  std::string possible;
  for (const auto &v : values) {
    if (!possible.empty())
      possible += ", ";
    possible += err.paint(v, kValidStyle);
  }
  return fmt::format("[possible values: {}]", possible);
}

// A value list: `values` in order; with `allow_empty` an option given without a value passes.
// A `note` follows the possible values of a rejected value.
CLI::Validator one_of(std::vector<std::string> values, Painter err, bool allow_empty = false,
                      std::string_view note = {}) {
  // CLI11 reads an empty string from a validator as accepted and other text as the error. The list
  // is captured by copy because the validator outlives this call; `note` is only a view, so it
  // must point to text that lives as long, as the constant kThemeNote does.
  return CLI::Validator(
      [values, err, allow_empty, note](std::string &value) -> std::string {
        if (allow_empty && value.empty())
          return {};
        if (std::find(values.begin(), values.end(), value) != values.end())
          return {};
        std::string out = fmt::format("invalid value '{}' {}", err.paint(value, kInvalidStyle),
                                      possible_values(values, err));
        if (!note.empty())
          out += fmt::format(" ({})", note);
        return out;
      },
      "");
}

CLI::Validator job_count(Painter err) {
  // Only checks the text and drops the number; Values::job_count parses it again after the whole
  // command line has been accepted.
  return CLI::Validator(
      [err](std::string &value) -> std::string {
        auto parsed = parse_job_count(value);
        if (!parsed)
          return fmt::format("invalid value '{}': {}", err.paint(value, kInvalidStyle),
                             message(parsed.error()));
        return {};
      },
      "");
}

// Anything but `chm` becomes Html, which relies on one_of having refused unknown names. A new
// format needs a branch here as well as an entry in kFormats.
OutputFormat to_format(const std::string &s) {
  return s == "chm" ? OutputFormat::Chm : OutputFormat::Html;
}

LogLevel to_level(const std::string &s) {
  if (s == "error")
    return LogLevel::Error;
  if (s == "warn")
    return LogLevel::Warn;
  if (s == "debug")
    return LogLevel::Debug;
  if (s == "trace")
    return LogLevel::Trace;
  // Reached for `info`; other names are already refused by the validator in add_log_options.
  return LogLevel::Info;
}

// Clamping comes before the cast, since a plain cast would wrap 256 repeats of the flag round to 0
// and turn verbosity off.
uint8_t saturate(int count) { return static_cast<uint8_t>(std::clamp(count, 0, 255)); }

// The values an option received, kept as text until the parse has succeeded.
struct Values {
  // The strings stay empty both when an option is absent and when it came without a value, so
  // presence is read from the option's count instead.
  std::string manifest_path, output_format, theme, jobs, open, allow, log_file, log_level;
  bool dry_run = false, quiet = false;
  int verbose = 0;
  // An option pointer stays null where the subcommand doesn't register that option, and the
  // accessors below treat null as not given.
  CLI::Option *manifest_path_opt = nullptr, *output_format_opt = nullptr, *theme_opt = nullptr,
              *jobs_opt = nullptr, *open_opt = nullptr, *allow_opt = nullptr,
              *log_file_opt = nullptr, *log_level_opt = nullptr;

  std::optional<std::string> text(CLI::Option *o, const std::string &v) const {
    if (!o || o->count() == 0)
      return std::nullopt;
    return v;
  }
  std::optional<size_t> job_count() const {
    if (!jobs_opt || jobs_opt->count() == 0)
      return std::nullopt;
    // The validator has already refused text that doesn't parse, so the 1 is only a fallback.
    return parse_job_count(jobs).value_or(1);
  }
  std::optional<Lint> lint() const {
    if (!allow_opt || allow_opt->count() == 0)
      return std::nullopt;
    // Presence is enough, because add_allow accepts a single value. If that list grows, the text
    // in `allow` has to be read here.
    return Lint::CrefUnresolved;
  }
  std::optional<LogOptions> log() const {
    bool file = log_file_opt && log_file_opt->count() > 0;
    bool level = log_level_opt && log_level_opt->count() > 0;
    // With neither option given the result is empty rather than a LogOptions with empty fields, so
    // log_options can report that no logging was asked for.
    if (!file && !level)
      return std::nullopt;
    LogOptions o;
    if (file)
      o.log_file = log_file;
    if (level)
      o.log_level = to_level(log_level);
    return o;
  }
};

// Holds the CLI11 app together with the variables its options are bound to. CLI11 keeps references
// to those members, so the object must stay in place from construction until the parse is over.
class CommandLine {
public:
  explicit CommandLine(HelpColors colors)
      : out_painter_{colors.out}, err_painter_{colors.err},
        app_(std::string(kShortAbout), std::string(kProgramName)) {
    app_.formatter(std::make_shared<HelpFormatter>(out_painter_));
    app_.set_help_flag("-h,--help", "Print help");
    app_.set_version_flag("-V,--version",
                          std::string(kProgramName) + " " + std::string(kProductVersion),
                          "Print version");
    // Asks for exactly one subcommand, so the chain of `parsed()` checks in `parse` finds a single
    // match.
    app_.require_subcommand(1);

    build_ = app_.add_subcommand("build", "Build documentation for Delphi projects");
    build_->alias("b");
    add_manifest_path(build_, build_values_);
    build_values_.output_format_opt =
        build_
            ->add_option("-f,--output-format", build_values_.output_format,
                         "Specify the output format to build")
            ->type_name("FMT")
            ->check(one_of(kFormats, err_painter_));
    build_values_.theme_opt =
        build_->add_option("--theme", build_values_.theme, "")
            ->type_name("THEME")
            ->check(one_of({"legacy", "learn"}, err_painter_, false, kThemeNote));
    add_jobs(build_, build_values_);
    build_->add_flag("--dry-run", build_values_.dry_run,
                     "Simulate the building process without producing output files");
    // Taking 0 to 1 values allows a bare `--open`, and `allow_empty` lets the validator accept the
    // empty text that stands for it.
    build_values_.open_opt = build_
                                 ->add_option("--open", build_values_.open,
                                              "Open the generated documentation when finished")
                                 ->expected(0, 1)
                                 ->type_name("FMT")
                                 ->check(one_of(kFormats, err_painter_, true));
    add_allow(build_, build_values_);
    add_verbosity(build_, build_values_, true);
    add_log_options(build_, build_values_);

    check_ = app_.add_subcommand("check", "Check documentation for Delphi projects");
    check_->alias("c");
    add_manifest_path(check_, check_values_);
    add_jobs(check_, check_values_);
    add_allow(check_, check_values_);
    add_verbosity(check_, check_values_, true);
    add_log_options(check_, check_values_);

    open_ = app_.add_subcommand("open", "Open the specified documentation format");
    add_manifest_path(open_, open_values_);
    open_values_.output_format_opt =
        open_->add_option("-f,--output-format", open_values_.output_format, "")
            ->type_name("FMT")
            ->required()
            ->check(one_of(kFormats, err_painter_));

    server_ = app_.add_subcommand("server", "Run Quillstone as Server");
    server_->group(""); // hidden from the help
    add_verbosity(server_, server_values_, false);
    add_log_options(server_, server_values_);

    help_ =
        app_.add_subcommand("help", "Print this message or the help of the given subcommand(s)");
    // The topics are gathered as plain text and resolved later in help_for_topics, so an unknown
    // one gets the error worded there.
    help_->add_option("SUBCOMMAND", help_topics_, "")->type_name("SUBCOMMAND");

    // All five share the formatter of the app, so their help has the same layout and colours.
    for (CLI::App *sub : {build_, check_, open_, server_, help_}) {
      sub->formatter(app_.get_formatter());
      sub->set_help_flag("-h,--help", "Print help");
    }
  }

  std::variant<Args, ParseExit> parse(std::span<const std::string> argv) {
    // Covers an empty argv too, which the reverse copy below depends on: it drops the program name
    // by stopping one element before `rend()`. For program, `build`, `-v` it yields `-v`, `build`.
    if (argv.size() <= 1) {
      app_.description(std::string(kLongAbout));
      return ParseExit{2, "", app_.help()};
    }
    // CLI11 takes the arguments in reverse order, without the program name.
    std::vector<std::string> args(argv.rbegin(), argv.rend() - 1);
    // The help, version and required-option exceptions all derive from ParseError, so their
    // handlers must stand before the general one; otherwise a request for help would end as an
    // error with code 2.
    try {
      app_.parse(args);
    } catch (const CLI::CallForHelp &) {
      // `--help` selects the long description and `-h` the short one. The text belongs to the
      // top-level app, so the help of a subcommand keeps its own description either way.
      bool long_help = std::find(argv.begin() + 1, argv.end(), "--help") != argv.end();
      app_.description(std::string(long_help ? kLongAbout : kShortAbout));
      return ParseExit{0, app_.help(), ""};
    } catch (const CLI::CallForVersion &) {
      return ParseExit{0, fmt::format("{} {}\n", kProgramName, kProductVersion), ""};
    } catch (const CLI::RequiredError &e) {
      // `open` needs its format; say which ones there are.
      if (open_->parsed() && open_values_.output_format_opt->count() == 0)
        return error(fmt::format("{} {}", e.what(), possible_values(kFormats, err_painter_)));
      // Other missing requirements, such as no subcommand at all, keep the message from CLI11.
      return error(e.what());
    } catch (const CLI::ParseError &e) {
      return error(e.what());
    }

    if (build_->parsed()) {
      const Values &v = build_values_;
      BuildCmd cmd;
      cmd.manifest_path = v.text(v.manifest_path_opt, v.manifest_path);
      if (auto f = v.text(v.output_format_opt, v.output_format))
        cmd.output_format = to_format(*f);
      // The validator admits only `legacy` and `learn`, so everything but `learn` can map to
      // Legacy.
      if (auto t = v.text(v.theme_opt, v.theme))
        cmd.theme = *t == "learn" ? Theme::Learn : Theme::Legacy;
      cmd.jobs = v.job_count();
      cmd.dry_run = v.dry_run;
      // A bare `--open` counts as given but has empty text. It must not go through to_format,
      // which would turn the empty text into Html; an empty format is stored instead.
      if (auto o = v.text(v.open_opt, v.open))
        cmd.open = o->empty() ? std::optional<OutputFormat>() : std::optional(to_format(*o));
      cmd.allow = v.lint();
      cmd.quiet = v.quiet;
      cmd.verbose = saturate(v.verbose);
      cmd.log = v.log();
      return Args{cmd};
    }
    if (check_->parsed()) {
      const Values &v = check_values_;
      CheckCmd cmd;
      cmd.manifest_path = v.text(v.manifest_path_opt, v.manifest_path);
      cmd.jobs = v.job_count();
      cmd.allow = v.lint();
      cmd.quiet = v.quiet;
      cmd.verbose = saturate(v.verbose);
      cmd.log = v.log();
      return Args{cmd};
    }
    if (open_->parsed()) {
      const Values &v = open_values_;
      // The format needs no presence check here, because the option is required and the parse
      // would have failed without it.
      return Args{
          OpenCmd{v.text(v.manifest_path_opt, v.manifest_path), to_format(v.output_format)}};
    }
    if (server_->parsed()) {
      const Values &v = server_values_;
      return Args{ServerCmd{v.log(), saturate(v.verbose)}};
    }
    // With exactly one subcommand parsed and the other four ruled out, `help` is what remains.
    return help_for_topics();
  }

private:
  // Usage errors share exit code 2 and go to the stderr part; the stdout part stays empty.
  ParseExit error(std::string_view message) const {
    return ParseExit{2, "",
                     fmt::format("{} {}\n\nFor more information, try '--help'.\n",
                                 err_painter_.paint("error:", kErrorStyle), message)};
  }

  // `quillstone help [SUBCOMMAND...]`: the help of the last subcommand named.
  ParseExit help_for_topics() {
    auto formatter = app_.get_formatter();
    if (help_topics_.empty()) {
      app_.description(std::string(kLongAbout));
      return ParseExit{
          0, formatter->make_help(&app_, std::string(kProgramName), CLI::AppFormatMode::Normal),
          ""};
    }
    CLI::App *target = &app_;
    std::string name(kProgramName);
    for (const std::string &topic : help_topics_) {
      CLI::App *sub = nullptr;
      // Topics match only while `target` is still the app itself, as the subcommands have no
      // children: `help build` works, `help build check` reports `check` as unrecognized. The list
      // includes the hidden `server`, so its help can be asked for by name.
      for (CLI::App *s : {build_, check_, open_, server_, help_})
        if (target == &app_ && s->check_name(topic))
          sub = s;
      if (!sub)
        return error(
            fmt::format("unrecognized subcommand '{}'", err_painter_.paint(topic, kInvalidStyle)));
      target = sub;
      // The registered name is used rather than the topic as typed, so `help b` shows `build` in
      // its usage line.
      name += " " + sub->get_name();
    }
    return ParseExit{0, formatter->make_help(target, name, CLI::AppFormatMode::Normal), ""};
  }

  static void add_manifest_path(CLI::App *sub, Values &v) {
    v.manifest_path_opt =
        sub->add_option("--manifest-path", v.manifest_path, std::string(kManifestHelp))
            ->type_name("PATH");
  }
  void add_jobs(CLI::App *sub, Values &v) {
    v.jobs_opt = sub->add_option("-j,--jobs", v.jobs, std::string(kJobsHelp))
                     ->type_name("N")
                     ->check(job_count(err_painter_));
  }
  void add_allow(CLI::App *sub, Values &v) {
    v.allow_opt = sub->add_option("--allow", v.allow, "Set lint allowed")
                      ->type_name("LINT")
                      ->check(one_of({"cref_unresolved"}, err_painter_));
  }
  // The flag is bound to an int, so repeats are counted and `-vvv` gives 3. Without `with_quiet`
  // the field keeps its default of false.
  static void add_verbosity(CLI::App *sub, Values &v, bool with_quiet) {
    CLI::Option *quiet = nullptr;
    if (with_quiet)
      quiet = sub->add_flag("-q,--quiet", v.quiet,
                            "Suppress all messages except for warnings and errors");
    CLI::Option *verbose = sub->add_flag("-v,--verbose", v.verbose, std::string(kVerboseHelp));
    // Giving both flags fails the parse, so level_for gets quiet only together with a verbosity of
    // 0.
    if (quiet) {
      quiet->excludes(verbose);
      verbose->excludes(quiet);
    }
  }
  void add_log_options(CLI::App *sub, Values &v) {
    v.log_file_opt =
        sub->add_option("--log-file", v.log_file, "Log detailed messages to a specified file")
            ->type_name("PATH");
    v.log_level_opt =
        sub->add_option("--log-level", v.log_level, "Log level")
            ->type_name("LEVEL")
            ->check(one_of({"error", "warn", "info", "debug", "trace"}, err_painter_));
  }

  // Help and errors have a painter each because stdout and stderr can differ in colour support;
  // the formatter takes the first, the validators the second.
  Painter out_painter_, err_painter_;
  CLI::App app_;
  CLI::App *build_ = nullptr, *check_ = nullptr, *open_ = nullptr, *server_ = nullptr,
           *help_ = nullptr;
  // One set per subcommand keeps options of the same name apart, such as `--jobs` of `build` and
  // of `check`.
  Values build_values_, check_values_, open_values_, server_values_;
  std::vector<std::string> help_topics_;
};

} // namespace

std::string_view message(CountError error) {
  switch (error) {
  case CountError::Empty: return "cannot parse integer from empty string";
  case CountError::InvalidDigit: return "invalid digit found in string";
  case CountError::TooLarge: return "number too large to fit in target type";
  case CountError::Zero: return "number would be zero for non-zero type";
  }
  return "invalid digit found in string";
}

// Accepts decimal digits with at most one leading `+` and refuses zero. `+8` gives 8, an empty
// text gives Empty, a lone `+` or `-1` gives InvalidDigit, and `0` or `000` gives Zero.
std::expected<size_t, CountError> parse_job_count(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+')
    digits.remove_prefix(1);
  if (digits.empty())
    return std::unexpected(text.empty() ? CountError::Empty : CountError::InvalidDigit);
  size_t value = 0;
  // Overflow is only noted and the scan goes on, so a number that is too long and also holds a
  // letter is reported as InvalidDigit, not TooLarge.
  bool overflow = false;
  for (char c : digits) {
    if (c < '0' || c > '9')
      return std::unexpected(CountError::InvalidDigit);
    size_t digit = static_cast<size_t>(c - '0');
    // Tests the next step without performing it, since value * 10 + digit could wrap. If the
    // maximum were 255, a value of 25 followed by 5 passes, as 25 is not above 250 / 10, while 25
    // followed by 6 fails, as 25 is above 249 / 10 = 24.
    if (value > (std::numeric_limits<size_t>::max() - digit) / 10)
      overflow = true;
    else if (!overflow)
      value = value * 10 + digit;
  }
  if (overflow)
    return std::unexpected(CountError::TooLarge);
  if (value == 0)
    return std::unexpected(CountError::Zero);
  return value;
}

// The parser lives only for this call; the result is returned by value and the painters, options
// and raw texts go with the temporary.
std::variant<Args, ParseExit> parse_args(std::span<const std::string> argv, HelpColors colors) {
  return CommandLine(colors).parse(argv);
}

} // namespace quillstone::cli
