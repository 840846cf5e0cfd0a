// The progress display of `build` and `check`: a bar on standard error with the run's
// steps and diagnostics printed above it.
//
//   [00:00:02] Checking [========>                 ]
//   printed above:   "    Checking /docs/Api.qsproj"
//                    "     Parsing AcmeCore (/src/AcmeCore.dpk)"
//                    ""
//                    "Warning: Bad XML documentation comment"
//                    "--> Core.pas:12:3: ..."
//                    ""
//
// The reporter takes the events of a run one at a time on the thread that started the
// command. Without a bar (`-q`, `-v`) it prints only warnings and errors. When standard
// error is not a terminal no bar is drawn and the lines are written plainly, so a log of
// the run keeps them. Colours follow the terminal and NO_COLOR, CLICOLOR, CLICOLOR_FORCE
// for standard error, where the lines go.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "progress/progress_bar.h"
#include "progress/style.h"
#include "progress/terminal.h"
#include "quillstone/docgen/docgen_event.h"

namespace quillstone::cli {

inline constexpr std::string_view kReporterLogTarget = "quillstone::cli::reporter";

/// The bar's shares: analysis of the projects, topic pages, compilation of the CHM.
inline constexpr uint64_t kAnalysisTicks = 100000;
inline constexpr uint64_t kTopicTicks = 200000;
inline constexpr uint64_t kCompileTicks = 600000;
/// Status words are right-aligned in this many columns (longer ones are not cut).
inline constexpr size_t kStatusColumns = 12;
/// Windows at least this wide show the bar's message.
inline constexpr size_t kWideBarMinColumns = 81;

/// One share of the bar, spread over the items of a phase: `items` items advance the
/// bar by exactly the share, the first `remainder` of them by one tick more.
struct ProgressPhase {
  uint64_t step = 0;
  uint64_t remainder = 0;
  uint64_t items = 0;
  uint64_t done = 0;

  /// None for zero items, which have nothing to share.
  static std::optional<ProgressPhase> set_up(uint64_t items, uint64_t ticks);
  /// Counts one item; the ticks to advance, 0 once every item was counted.
  uint64_t advance();
};

/// The streams the reporter uses, found from the process or chosen by a test.
struct ReporterConsole {
  std::shared_ptr<progress::Terminal> err; // where lines and the bar go
  std::optional<size_t> stdout_width;      // window columns of standard output, if a console
  bool colors = false;
  progress::ProgressBar::Clock clock; // steady_clock::now when empty

  /// Standard error, the width of standard output and the colour settings of this process.
  static ReporterConsole detect();
};

class Reporter {
public:
  /// `prefix` is the command's word ("Checking", "Building"), `length` the bar's total
  /// ticks. With `show_bar` a bar is drawn (the bar's message only in windows of 81
  /// columns or more); `dry_run` marks output steps and colours completions yellow.
  Reporter(std::string prefix, uint64_t length, bool show_bar, bool dry_run,
           ReporterConsole console = ReporterConsole::detect());
  /// A bar never finished is completed and left on the terminal.
  ~Reporter();
  Reporter(const Reporter &) = delete;
  Reporter &operator=(const Reporter &) = delete;

  /// Shows one event. Only the owning thread calls it.
  void report(docgen::DocgenEvent event);

private:
  void report_with_bar(const docgen::DocgenEvent &event);
  void report_without_bar(const docgen::DocgenEvent &event);
  void print_status(const docgen::DocgenEvent &event, const progress::Style &style);
  void print_diagnostic(const docgen::ReportLine &line);
  void advance(std::optional<ProgressPhase> &phase);

  ReporterConsole console_;
  std::optional<ProgressPhase> analysis_phase_;
  std::optional<ProgressPhase> topic_phase_;
  std::optional<ProgressPhase> compile_phase_;
  progress::Style step_style_;
  progress::Style done_style_;
  progress::Style warning_style_;
  progress::Style error_style_;
  std::unique_ptr<progress::ProgressBar> bar_;
  bool dry_run_;
  bool last_was_warning_ = false;
};

} // namespace quillstone::cli
